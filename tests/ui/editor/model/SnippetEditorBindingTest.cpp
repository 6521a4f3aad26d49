#include "EditorLibraryFixture.h"

#include "testsupport/QtPrinters.h"

#include <QCoreApplication>

namespace {

// A clock the test moves by hand.
struct ManualClock
{
    std::chrono::steady_clock::time_point now {};
    SnippetEditorBinding::Timing timing()
    {
        return {.versionQuietPeriod = std::chrono::seconds(5), .clock = [this] { return now; }};
    }
};

class SnippetEditorBindingTest : public EditorLibraryFixture
{
protected:
    void SetUp() override
    {
        EditorLibraryFixture::SetUp();
        original = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
        loadLibrary({original});
    }

    void type(SnippetEditorBinding &binding, const QString &text)
    {
        for (QChar c : text) {
            Snippet snippet = binding.snippet();
            snippet.content += c;
            binding.write(snippet);
            QCoreApplication::processEvents();
        }
    }

    Snippet original;
    ManualClock clock;
};

TEST_F(SnippetEditorBindingTest, AReadBeforeTheNextTurnGivesThePendingWrite)
{
    const auto binding = bind(original);
    Snippet edited = binding->snippet();
    edited.content = QStringLiteral("Best regards");
    binding->write(edited);

    EXPECT_EQ(binding->snippet().content, QStringLiteral("Best regards"));
    EXPECT_EQ(stored(original.id).content, QStringLiteral("Best")) << "stored only on the next turn";
    EXPECT_TRUE(waitUntil([&] { return stored(original.id).content == QStringLiteral("Best regards"); }));
    EXPECT_GT(stored(original.id).modifiedAt, original.modifiedAt);
}

TEST_F(SnippetEditorBindingTest, TypingSavesOneVersionPerPauseNotOnePerKeystroke)
{
    const auto binding = bind(original, clock.timing());
    for (int burst = 0; burst < 2; ++burst) {
        for (int key = 0; key < 50; ++key) {
            clock.now += std::chrono::milliseconds(200);
            type(*binding, QStringLiteral("x"));
        }
        clock.now += std::chrono::seconds(5);
    }

    const QList<SnippetVersion> saved = versions->versions(original.id);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.last().content, QStringLiteral("Best")) << "the state before the first burst";
    EXPECT_EQ(saved.first().content, QStringLiteral("Best") + QString(50, u'x')) << "the state before the second";
    EXPECT_EQ(stored(original.id).content, QStringLiteral("Best") + QString(100, u'x'));
}

TEST_F(SnippetEditorBindingTest, DestroyingTheBindingStoresThePendingWrite)
{
    auto binding = bind(original);
    Snippet edited = binding->snippet();
    edited.label = QStringLiteral("Signature");
    binding->write(edited);
    binding.reset();

    EXPECT_EQ(stored(original.id).label, QStringLiteral("Signature"));
}

TEST_F(SnippetEditorBindingTest, AChangeOfTheLibraryIsReadAndAnnounced)
{
    const auto binding = bind(original);
    int announced = 0;
    QObject::connect(binding.get(), &SnippetEditorBinding::changed, [&] { ++announced; });
    Snippet outside = stored(original.id);
    outside.content = QStringLiteral("Kind regards");
    store->updateSnippet(outside, false, false);

    EXPECT_GE(announced, 1);
    EXPECT_EQ(binding->snippet().content, QStringLiteral("Kind regards"));
}

TEST_F(SnippetEditorBindingTest, ASnippetTheLibraryLacksReadsAsCaptured)
{
    const Snippet missing = SnippetFixtures::snippet(QStringLiteral(";gone"));
    const auto binding = bind(missing);
    EXPECT_EQ(binding->snippet().abbreviation, QStringLiteral(";gone"));
}

} // namespace
