#include "EditorLibraryFixture.h"

#include "ui/editor/model/SnippetEditorDerivedState.h"

#include "testsupport/QtPrinters.h"

#include <QCoreApplication>
#include <QSemaphore>

namespace {

using Kind = SnippetConflictCheckResult::Kind;

class SnippetEditorDerivedStateTest : public EditorLibraryFixture
{
protected:
    void SetUp() override
    {
        EditorLibraryFixture::SetUp();
        other = SnippetFixtures::snippet(QStringLiteral(";Sig"));
        other.label = QStringLiteral("Signature");
        edited = SnippetFixtures::snippet(QStringLiteral(";mine"));
    }

    void open(SnippetEditorDerivedState::Workers workers = {})
    {
        loadLibrary({other, edited});
        binding = bind(edited);
        derived = std::make_unique<SnippetEditorDerivedState>(*binding, std::move(workers));
    }

    void edit(const std::function<void(Snippet &)> &change)
    {
        Snippet snippet = binding->snippet();
        change(snippet);
        binding->write(snippet);
    }

    std::optional<Kind> warningKind() const
    {
        const auto &warning = derived->conflictWarning();
        return warning ? std::optional(warning->kind) : std::nullopt;
    }

    void TearDown() override
    {
        derived.reset();
        binding.reset();
        EditorLibraryFixture::TearDown();
    }

    Snippet other;
    Snippet edited;
    std::unique_ptr<SnippetEditorBinding> binding;
    std::unique_ptr<SnippetEditorDerivedState> derived;
};

TEST_F(SnippetEditorDerivedStateTest, TheConflictFollowsEachKeystrokeAtOnce)
{
    open();
    EXPECT_EQ(warningKind(), std::nullopt);

    edit([](Snippet &s) { s.abbreviation = QStringLiteral(";Sig"); });
    EXPECT_EQ(warningKind(), Kind::ExactMatch) << "synchronously, before the write is stored";
    EXPECT_EQ(derived->conflictWarning()->message(), QStringLiteral("This abbreviation is already used by: Signature"));

    edit([](Snippet &s) { s.abbreviation = QStringLiteral(";SIG"); });
    EXPECT_EQ(warningKind(), Kind::CaseInsensitiveMatch);

    edit([](Snippet &s) { s.abbreviation.clear(); });
    EXPECT_EQ(warningKind(), std::nullopt) << "an empty abbreviation is not checked";

    edit([](Snippet &s) { s.abbreviation = QStringLiteral(";mine"); });
    ASSERT_TRUE(waitUntil([&] { return stored(edited.id).abbreviation == QStringLiteral(";mine"); }));
    EXPECT_EQ(warningKind(), std::nullopt) << "the snippet never conflicts with itself";
}

TEST_F(SnippetEditorDerivedStateTest, APatternCountsGroupsAndNeverConflicts)
{
    open();
    edit([](Snippet &s) { s.abbreviation = QStringLiteral(";Sig"); });
    ASSERT_EQ(warningKind(), Kind::ExactMatch);

    edit([](Snippet &s) { s.matchType = AbbreviationMatchType::Regex; });
    EXPECT_EQ(warningKind(), std::nullopt) << "switching to a pattern clears the warning";

    edit([](Snippet &s) { s.abbreviation = QStringLiteral("(a)(b)"); });
    EXPECT_TRUE(waitUntil([&] { return derived->captureGroupCount() == 2; }));
    edit([](Snippet &s) { s.abbreviation = QStringLiteral("("); });
    EXPECT_TRUE(waitUntil([&] { return derived->captureGroupCount() == 0; })) << "a pattern that does not compile";
    edit([](Snippet &s) { s.abbreviation = QStringLiteral("(?:a)(b)"); });
    EXPECT_TRUE(waitUntil([&] { return derived->captureGroupCount() == 1; }));
}

TEST_F(SnippetEditorDerivedStateTest, ALateCountOfAnOlderPatternIsDropped)
{
    QSemaphore release;
    open({.readImage = SnippetEditorDerivedState::readImageFile, .countCaptureGroups = [&](const QString &pattern) {
              if (pattern == QStringLiteral("(a)(b)(c)"))
                  release.acquire(); // the older count finishes last
              return SnippetEditorDerivedState::countPatternGroups(pattern);
          }});
    edit([](Snippet &s) { s.matchType = AbbreviationMatchType::Regex; });
    edit([](Snippet &s) { s.abbreviation = QStringLiteral("(a)(b)(c)"); });
    edit([](Snippet &s) { s.abbreviation = QStringLiteral("(a)"); });
    ASSERT_TRUE(waitUntil([&] { return derived->captureGroupCount() == 1; }));

    int changes = 0;
    QObject::connect(derived.get(), &SnippetEditorDerivedState::captureGroupCountChanged, [&] { ++changes; });
    release.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(derived->captureGroupCount(), 1);
    EXPECT_EQ(changes, 0);
}

struct MacroCase
{
    const char *content;
    bool hasMacros;
};

class HasMacrosTest : public SnippetEditorDerivedStateTest, public ::testing::WithParamInterface<MacroCase>
{ };

TEST_P(HasMacrosTest, TwoOpeningBracesMarkMacros)
{
    open();
    edit([](Snippet &s) { s.content = QString::fromUtf8(GetParam().content); });
    EXPECT_EQ(derived->hasMacros(), GetParam().hasMacros);
}

INSTANTIATE_TEST_SUITE_P(Contents, HasMacrosTest,
    ::testing::Values(MacroCase {"Today is {{date:short}}", true}, MacroCase {"Today is {date}", false},
        MacroCase {"{{", true}, MacroCase {"{ {", false}, MacroCase {"", false}));

TEST_F(SnippetEditorDerivedStateTest, ImageBytesComeFromTheSnippetBeforeTheLibraryFile)
{
    int reads = 0;
    const SnippetEditorDerivedState::Workers workers {.readImage = [&](const QUuid &) -> std::optional<QByteArray> {
        ++reads;
        return QByteArray("file");
    }};
    loadLibrary({});
    Snippet image = SnippetFixtures::snippet(QStringLiteral(";img"));
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("own");
    binding = bind(image);
    derived = std::make_unique<SnippetEditorDerivedState>(*binding, workers);
    EXPECT_EQ(derived->sidecarImageData(), QByteArray("own"));
    EXPECT_EQ(reads, 0) << "the file is not read";

    image.imageData.reset();
    derived.reset();
    binding = bind(image);
    derived = std::make_unique<SnippetEditorDerivedState>(*binding, workers);
    EXPECT_TRUE(waitUntil([&] { return derived->sidecarImageData() == QByteArray("file"); }));
    EXPECT_EQ(reads, 1);
}

TEST_F(SnippetEditorDerivedStateTest, AMissingImageFileLeavesNoBytes)
{
    edited.contentType = ContentType::Image;
    open();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(derived->sidecarImageData(), std::nullopt);
    EXPECT_EQ(derived->displayedImageData(), std::nullopt);
}

} // namespace
