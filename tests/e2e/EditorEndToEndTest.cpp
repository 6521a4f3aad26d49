#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "XclipOwners.h"

namespace {

// The snippet editor in its harness program over the real library files,
// typed and clicked into on an openbox desktop as a user would.
class EditorEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        // The desktop's accessibility on, as Verbatix asks for it: Qt then
        // runs its AT-SPI bridge in the harness.
        setAccessibility(true);
        signature = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
        logo = SnippetFixtures::snippet(QStringLiteral(";logo"), QString());
        logo.contentType = ContentType::Image;
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({signature, logo}));
        startHost();
    }

    // The harness over the library as the files hold it now.
    void startHost()
    {
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("VERBATIX_SAVE_DELAY_MS"), QStringLiteral("50"));
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_EDITOR_HARNESS), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(60)).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        OpenboxTestOn::TearDown();
    }

    void open(const QString &abbreviation)
    {
        host->send("open " + QUrl::toPercentEncoding(abbreviation));
        const QStringList opened = host->take(QStringLiteral("opened")).split(u' ');
        ASSERT_EQ(opened.size(), 2) << host->reports().join(u" | ").toStdString();
        const unsigned long window = opened[1].toULong();
        activate(window);
    }

    // The library file keeps the signature's abbreviation meanwhile.
    void openSignatureAndClearItsAbbreviation()
    {
        open(QStringLiteral(";sig"));
        focus(QStringLiteral("snippet-abbreviation-field"));
        key(QStringLiteral("ctrl+a"));
        key(QStringLiteral("BackSpace"));
        ASSERT_TRUE(waitUntil([&] { return fieldText(QStringLiteral("snippet-abbreviation-field")).isEmpty(); }));
    }

    // Clicks the middle of the named control.
    void click(const QString &name)
    {
        host->send("where " + name.toUtf8());
        const QStringList at = host->take(QStringLiteral("at ") + name + u' ').split(u' ');
        ASSERT_EQ(at.size(), 4) << host->reports().join(u" | ").toStdString();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), at[2], at[3], QStringLiteral("click"),
                QStringLiteral("1")});
    }

    // Clicks the named control and waits until the harness says it has the
    // focus: asked, not told, since a control that had it already reports no
    // change. A failure names the control that has it instead.
    void focus(const QString &name)
    {
        click(name);
        QString focused;
        ASSERT_TRUE(waitUntil([&] { return (focused = focusedControl()) == name; }))
            << name.toStdString() << " took no focus; " << focused.toStdString() << " has it";
    }

    QString focusedControl()
    {
        host->send("focused");
        return host->take(QStringLiteral("focused ")).section(u' ', 1);
    }

    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }

    QByteArray library() const { return readFile(dataPath(QStringLiteral("snippets.json"))); }

    // The signature as the library file holds it now.
    Snippet storedSignature() const
    {
        for (const Snippet &snippet : PersistenceService::loadSnippets(library())) {
            if (snippet.id == signature.id)
                return snippet;
        }
        return {};
    }

    QStringList centreOf(const QString &name)
    {
        host->send("where " + name.toUtf8());
        const QStringList at = host->take(QStringLiteral("at ") + name + u' ').split(u' ');
        return at.size() == 4 ? at.mid(2) : QStringList {QStringLiteral("0"), QStringLiteral("0")};
    }

    // Types `text` at the tool's full speed and clicks the point `at` right
    // after the last key, in one run of the tool: no pause between them.
    void typeThenClick(const QString &text, const QStringList &at)
    {
        QStringList arguments {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
        for (const QChar character : text) {
            static const QHash<QChar, QString> named {
                {u'.', QStringLiteral("period")}, {u';', QStringLiteral("semicolon")}, {u' ', QStringLiteral("space")}};
            arguments.append(named.value(character, character));
        }
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << at << QStringLiteral("click")
                  << QStringLiteral("1");
        run(QStringLiteral("xdotool"), arguments);
    }

    // The text of a visible field of the harness as it is now.
    QString fieldText(const QString &name) { return host->fieldText(name); }

    std::unique_ptr<HostProgram> host;
    Snippet signature;
    Snippet logo;
    XclipOwners clipboardOwners {session};

private:
    QTemporaryDir m_home;
};

TEST_F(EditorEndToEndTest, TypedFieldsReachTheLibraryFile)
{
    open(QStringLiteral(";sig"));
    // Each field's text is stored before the next field is clicked: with the
    // desktop's accessibility on, Qt holds typed keys until the registry has
    // seen them while clicks go straight through, so the keys of one field
    // could otherwise land in the next.
    const auto enter = [&](const QString &field, const QString &text) {
        focus(field);
        key(QStringLiteral("ctrl+a"));
        type(text);
        EXPECT_TRUE(waitUntil([&] { return library().contains('"' + text.toUtf8() + '"'); }))
            << field.toStdString() << ": " << library().toStdString();
    };
    enter(QStringLiteral("snippet-title-field"), QStringLiteral("Sign-off"));
    enter(QStringLiteral("snippet-abbreviation-field"), QStringLiteral(";bye"));
    enter(QStringLiteral("snippet-content-editor"), QStringLiteral("Kind regards"));

    const QByteArray written = library();
    EXPECT_TRUE(
        written.contains("\"Sign-off\"") && written.contains("\";bye\"") && written.contains("\"Kind regards\""))
        << written.toStdString();
}

// Nothing expands in the application's own fields, not even the abbreviation
// of the snippet being edited typed into its own Abbreviation field.
TEST_F(EditorEndToEndTest, AbbreviationsTypedIntoOurOwnFieldsExpandNothing)
{
    host->send("expand");
    ASSERT_FALSE(host->take(QStringLiteral("expanding"), std::chrono::seconds(30)).isEmpty())
        << host->reports().join(u" | ").toStdString();
    open(QStringLiteral(";sig"));
    const struct
    {
        const char *field;
        const char *typed;
        const char *then;
    } cases[] = {
        {"snippet-content-editor", "Best ;sig ", "more"},
        {"snippet-title-field", ";sig.", "x"},
        // Last: the snippet keeps its abbreviation only while it is typed.
        {"snippet-abbreviation-field", ";sig,", "x"},
    };
    for (const auto &step : cases) {
        const QString field = QString::fromLatin1(step.field);
        focus(field);
        key(QStringLiteral("ctrl+a"));
        type(QString::fromLatin1(step.typed));
        type(QString::fromLatin1(step.then));
        const QString expected = QString::fromLatin1(step.typed) + QString::fromLatin1(step.then);
        QString text;
        EXPECT_TRUE(waitUntil([&] { return (text = fieldText(field)) == expected; }))
            << step.field << " holds " << text.toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return storedSignature().label == u";sig.x"; })) << library().toStdString();
    EXPECT_EQ(storedSignature().useCount, 0);
}

// Keys typed at full speed and a click on the next field right after them:
// each key stays in the field it was typed into, with the desktop's
// accessibility on (so Qt's bridge holds every key for the registry).
TEST_F(EditorEndToEndTest, FastTypingThenAClickKeepsEveryKeyInItsField)
{
    open(QStringLiteral(";sig"));
    const struct
    {
        const char *typedInto;
        QString Snippet::*typedField;
        const char *clicked;
        QString Snippet::*clickedField;
        const char *prefix;
    } cases[] = {
        {"snippet-title-field", &Snippet::label, "snippet-content-editor", &Snippet::content, "Name"},
        {"snippet-abbreviation-field", &Snippet::abbreviation, "snippet-title-field", &Snippet::label, ";greet"},
    };
    for (const auto &step : cases) {
        const QStringList clicked = centreOf(QString::fromLatin1(step.clicked));
        for (int run = 0; run < 20; ++run) {
            focus(QString::fromLatin1(step.typedInto));
            key(QStringLiteral("ctrl+a"));
            const QString untouched = storedSignature().*step.clickedField;
            const QString text = QString::fromLatin1(step.prefix) + QString::number(run) + QStringLiteral(".1");
            typeThenClick(text, clicked);
            Snippet stored;
            const bool whole = waitUntil([&] {
                stored = storedSignature();
                return stored.*step.typedField == text;
            });
            EXPECT_EQ(stored.*step.typedField, text) << step.typedInto << " run " << run;
            EXPECT_EQ(stored.*step.clickedField, untouched) << step.clicked << " run " << run;
            if (!whole)
                return;
        }
    }
    EXPECT_EQ(storedSignature().content, QStringLiteral("Best"));
}

// The same in Quick Create: its fields are the application's too.
TEST_F(EditorEndToEndTest, FastTypingThenAClickKeepsEveryKeyInItsQuickCreateField)
{
    host->send("quickcreate");
    const QStringList shown = host->take(QStringLiteral("quickcreate")).split(u' ');
    ASSERT_EQ(shown.size(), 2) << host->reports().join(u" | ").toStdString();
    ASSERT_NO_FATAL_FAILURE(activate(shown[1].toULong()));
    const struct
    {
        const char *typedInto;
        const char *clicked;
        const char *prefix;
    } cases[] = {
        {"quick-create-label", "quick-create-content", "Name"},
        {"quick-create-abbreviation", "quick-create-label", ";greet"},
    };
    for (const auto &step : cases) {
        const QString typedInto = QString::fromLatin1(step.typedInto);
        const QString clickedName = QString::fromLatin1(step.clicked);
        const QStringList clicked = centreOf(clickedName);
        for (int run = 0; run < 20; ++run) {
            focus(typedInto);
            key(QStringLiteral("ctrl+a"));
            const QString untouched = fieldText(clickedName);
            const QString text = QString::fromLatin1(step.prefix) + QString::number(run) + QStringLiteral(".1");
            typeThenClick(text, clicked);
            QString typed;
            const bool whole = waitUntil([&] { return (typed = fieldText(typedInto)) == text; });
            EXPECT_EQ(typed, text) << step.typedInto << " run " << run;
            EXPECT_EQ(fieldText(clickedName), untouched) << step.clicked << " run " << run;
            if (!whole)
                return;
        }
    }
}

// The file still holds the abbreviation when the snippet is deleted: the
// deletion must reach it, or a restart brings the snippet back.
TEST_F(EditorEndToEndTest, ASnippetDeletedAfterClearingItsAbbreviationStaysDeletedAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(openSignatureAndClearItsAbbreviation());
    click(QStringLiteral("snippet-delete"));
    ASSERT_TRUE(waitUntil([&] {
        host->send("where confirm-destructive-button");
        return !host->take(QStringLiteral("at confirm-destructive-button "), std::chrono::seconds(1)).isEmpty();
    })) << host->reports().join(u" | ").toStdString();
    click(QStringLiteral("confirm-destructive-button"));
    EXPECT_TRUE(waitUntil([&] { return storedSignature().isDeleted(); })) << library().toStdString();
    EXPECT_EQ(host->end(), QString());

    startHost();
    host->send("open ;sig");
    EXPECT_FALSE(host->take(QStringLiteral("error no snippet")).isEmpty()) << "it stays deleted";
    EXPECT_TRUE(storedSignature().isDeleted()) << library().toStdString();
}

TEST_F(EditorEndToEndTest, AnImagePastesFromTheClipboard)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    ASSERT_TRUE(clipboardOwners.own(png, QStringLiteral("image/png")));

    open(QStringLiteral(";logo"));
    click(QStringLiteral("image-paste"));
    const QString imageFile = dataPath(
        QStringLiteral("snippet-images/") + logo.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".bin"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(imageFile); })) << host->reports().join(u" | ").toStdString();
    EXPECT_EQ(QImage::fromData(readFile(imageFile)).size(), QSize(64, 48));
    EXPECT_TRUE(waitUntil([&] { return library().contains("Pasted Image.png"); }));
    host->send("where image-metadata");
    EXPECT_FALSE(host->take(QStringLiteral("at image-metadata")).isEmpty()) << "the preview replaced the drop zone";
}

} // namespace
