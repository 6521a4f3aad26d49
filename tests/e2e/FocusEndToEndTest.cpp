#include "model/AppSettings.h"
#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "KeySchedulePlayer.h"
#include "OpenboxTest.h"
#include "RecordingTerminal.h"

#include <X11/keysym.h>

namespace {

Snippet immediate(const QString &abbreviation, const QString &content)
{
    Snippet s = SnippetFixtures::snippet(abbreviation, content);
    s.triggerMode = TriggerMode::Immediate;
    return s;
}

// Where the typing goes: the frontmost application's own field, never one
// that our own windows, an earlier window or another program's focus
// events suggest. Typed with real key holds, each abbreviation once the one
// before it has landed.
class FocusEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets({immediate(QStringLiteral(";sig"), QStringLiteral("best regards")),
            immediate(QStringLiteral(";sel"), QStringLiteral("[{{selected}}]"))}));
        ASSERT_FALSE(files.saveSettings(AppSettings {}));
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_ENGINE_HOST), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(60)).isEmpty())
            << host->reports().join(u" | ").toStdString();
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    // Each key held down for 70 ms, as a person types.
    void typeHeld(const QString &text)
    {
        QStringList arguments;
        for (const QChar c : text) {
            const QString key = c == u' ' ? QStringLiteral("space")
                : c == u';'               ? QStringLiteral("semicolon")
                                          : QString(c);
            arguments << QStringLiteral("keydown") << key << QStringLiteral("sleep") << QStringLiteral("0.07")
                      << QStringLiteral("keyup") << key << QStringLiteral("sleep") << QStringLiteral("0.03");
        }
        run(QStringLiteral("xdotool"), arguments);
    }

    // Typed on the display's own keyboard, as a person's keys arrive (the
    // expansion holds them while it lands), each key held 40 ms and the next
    // pressed 10 ms after its release.
    void typeOnKeyboard(const QString &text)
    {
        KeySchedulePlayer player;
        ASSERT_TRUE(player.display());
        QList<KeyCode> codes;
        for (const QChar c : text)
            codes.append(player.code(c == u' ' ? XK_space : c == u';' ? XK_semicolon : KeySym(c.unicode())));
        player.play(tapped(codes, std::chrono::milliseconds(50), std::chrono::milliseconds(40)));
        player.finish();
    }

    // Once no expansion is under way.
    qint64 useCount(const QString &abbreviation)
    {
        const QByteArray encoded = QUrl::toPercentEncoding(abbreviation);
        host->send("count " + encoded);
        const QString reply = host->take(QStringLiteral("count %1 ").arg(QString::fromLatin1(encoded)));
        return reply.isEmpty() ? -2 : reply.section(u' ', 2).toLongLong();
    }

    // Types "a ;sig", " b ;sig", " c ;sig", each once the expansion before
    // it is counted; `landed` tells whether the field shows the text so far.
    void typeThreeSignatures(const std::function<bool(const QString &)> &landed)
    {
        const QStringList parts {QStringLiteral("a ;sig"), QStringLiteral(" b ;sig"), QStringLiteral(" c ;sig")};
        QString expected;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            typeHeld(parts[i]);
            expected += parts[i].chopped(4) + QStringLiteral("best regards");
            EXPECT_TRUE(waitUntil([&] { return useCount(QStringLiteral(";sig")) == i + 1; }, std::chrono::seconds(10)))
                << "expansion " << i + 1 << " did not happen; the host reported "
                << host->reports().join(u" | ").toStdString();
            EXPECT_TRUE(waitUntil([&] { return landed(expected); })) << "expected " << expected.toStdString();
        }
    }

    // Shows our library-like window and gives it the focus, so that it is
    // the last window that announced one. The window manager may focus the
    // window as it is shown, and that announcement may be read before or
    // after the window's id: either counts, and activating a window that
    // has the focus already announces nothing more.
    void focusOurLibraryWindow()
    {
        host->discard(QStringLiteral("focus"));
        host->send("library");
        const QString shown = host->take(QStringLiteral("library "));
        ASSERT_FALSE(shown.isEmpty()) << host->reports().join(u" | ").toStdString();
        activate(shown.section(u' ', 1).toULongLong());
        ASSERT_FALSE(host->take(QStringLiteral("focus ours")).isEmpty())
            << "our window announced no focus: " << host->reports().join(u" | ").toStdString();
        // It may announce its focus more than once; what comes later is new.
        host->discard(QStringLiteral("focus"));
    }

    std::unique_ptr<HostProgram> host;
    std::unique_ptr<TypingTarget> target;
};

TEST_F(FocusEndToEndTest, AQtEditorAmongThousandsOfElementsExpandsWhileOurWindowTellsOfItsFocus)
{
    ASSERT_TRUE(target->command(QStringLiteral("crowd 2000")));
    ASSERT_TRUE(target->setText(QStringLiteral("editor"), QString()));
    ASSERT_TRUE(focusTarget(*target, QStringLiteral("editor")));
    focusOurLibraryWindow();
    // Back to the editor the way a user comes back, by its window.
    activate(target->windowId());

    typeThreeSignatures([&](const QString &text) { return target->text(QStringLiteral("editor")) == text; });
    EXPECT_FALSE(host->take(QStringLiteral("focus ours")).isEmpty())
        << "our window told of its focus after the expansions, as the library window does";
}

TEST_F(FocusEndToEndTest, AGtkTextViewOfTwoThousandLinesExpandsWhileOurWindowTellsOfItsFocus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zenity")).isEmpty())
        GTEST_FAIL() << "zenity is not installed (scripts/install-deps installs it)";
    const QTemporaryDir folder;
    QFile document(folder.filePath(QStringLiteral("long.txt")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    // An empty first line, where the caret starts, then 2,000 more.
    document.write("\n");
    for (int line = 1; line <= 2000; ++line)
        document.write(QByteArray("line ") + QByteArray::number(line) + '\n');
    document.close();
    focusOurLibraryWindow();
    QProcess zenity;
    zenity.setProcessEnvironment(session.environment());
    zenity.start(QStringLiteral("zenity"),
        {QStringLiteral("--text-info"), QStringLiteral("--editable"), QStringLiteral("--width=600"),
            QStringLiteral("--height=400"), QStringLiteral("--filename=") + document.fileName()});
    const unsigned long window = onWindowOfClass(QStringLiteral("zenity"), QStringLiteral("windowactivate"));
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QStringLiteral("300"),
            QStringLiteral("150"), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
            QStringLiteral("ctrl+Home")});

    ASSERT_FALSE(host->take(QStringLiteral("focus text %1").arg(zenity.processId())).isEmpty())
        << "the text view never had the focus: " << host->reports().join(u" | ").toStdString();

    typeThreeSignatures([](const QString &) { return true; });
    zenity.kill();
    zenity.waitForFinished();
}

// A prompt that grabs the keyboard may never be the active window, and the
// field focused before it keeps its focus for the accessibility bus.
TEST_F(FocusEndToEndTest, NothingExpandsWhileAnotherProgramsPasswordPromptHoldsTheKeyboard)
{
    ASSERT_TRUE(target->setText(QStringLiteral("textField"), QString()));
    ASSERT_TRUE(focusTarget(*target, QStringLiteral("textField")));
    TypingTarget prompt(session);
    ASSERT_TRUE(prompt.startFailure().isEmpty()) << prompt.startFailure().toStdString();
    // A window can only take the keyboard once it is shown.
    ASSERT_TRUE(prompt.focus(QStringLiteral("passwordField")));
    ASSERT_TRUE(prompt.command(QStringLiteral("grab")));
    // The window manager may let the user's window come forward again.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(target->windowId())});

    typeHeld(QStringLiteral(";sig"));
    EXPECT_TRUE(prompt.waitForText(QStringLiteral("passwordField"), QStringLiteral(";sig")))
        << "the prompt holds: " << prompt.text(QStringLiteral("passwordField")).size() << " characters";
    EXPECT_EQ(useCount(QStringLiteral(";sig")), 0);
    EXPECT_EQ(target->text(QStringLiteral("textField")), QString());
}

// The field of the typing target keeps its selection and sends no focus-lost
// event when a terminal comes forward: what the terminal's user selected is
// not that.
TEST_F(FocusEndToEndTest, ASelectionSnippetInATerminalNeverReadsTheFieldBehindIt)
{
    ASSERT_TRUE(target->setText(QStringLiteral("editor"), QStringLiteral("hello wide world")));
    ASSERT_TRUE(focusTarget(*target, QStringLiteral("editor")));
    ASSERT_TRUE(target->command(QStringLiteral("select editor 6 10")));
    const RecordingTerminal xterm(session);
    onWindowOfClass(QStringLiteral("XTerm"), QStringLiteral("windowactivate"));

    typeHeld(QStringLiteral(";sel"));
    EXPECT_TRUE(waitUntil([&] { return useCount(QStringLiteral(";sel")) == 1; }));
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(xterm.waitForTyped("[]\n")) << "typed: " << xterm.typed().toStdString();
}

// Chromium shows its fields on the accessibility bus only once an assistive
// technology reads an element's attributes; started the way users start it,
// the three fields expand and the password field does not. What is typed on
// right after the first abbreviation waits while the expansion lands and
// follows it; Chromium goes on taking the keys after that hold (it takes
// any focus change of any master keyboard for its window's).
TEST_F(FocusEndToEndTest, ChromiumStartedWithoutFlagsExpandsInItsFieldsButNotInAPasswordField)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        SKIP_FOR_MISSING_PACKAGE()
            << "Chromium is not installed (the package chromium; scripts/install-deps installs it)";
    const QTemporaryDir folder;
    QFile page(folder.filePath(QStringLiteral("fields.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The title tells the fields' texts, so that the test reads them from
    // the window's name.
    page.write(R"(<!doctype html><html><head><title>-</title></head><body>
<input id="i" autofocus><textarea id="t"></textarea><div id="c" contenteditable="true">x</div>
<input id="p" type="password">
<script>
const show = () => document.title = [i.value, t.value, c.textContent, p.value].join('|');
document.addEventListener('input', show);
</script></body></html>)");
    page.close();
    QProcess browser;
    browser.setProcessEnvironment(session.environment());
    browser.start(chromium,
        {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"), QStringLiteral("--password-store=basic"),
            QStringLiteral("--user-data-dir=") + folder.filePath(QStringLiteral("profile")), page.fileName()});
    const auto closeBrowser = qScopeGuard([&] {
        browser.kill();
        browser.waitForFinished();
    });
    ASSERT_FALSE(host->take(QStringLiteral("focus entry"), std::chrono::seconds(60)).isEmpty())
        << "Chromium never showed its field: " << host->reports().join(u" | ").toStdString();
    const auto windowName = [&] {
        QProcess name;
        name.setProcessEnvironment(session.environment());
        name.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
        name.waitForFinished();
        return QString::fromUtf8(name.readAllStandardOutput()).trimmed();
    };

    // Into the input, the text area and the editable block, then the password field.
    for (int field = 0; field < 4; ++field) {
        if (field > 0)
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
        if (field == 2)
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("End")});
        if (field == 0)
            typeOnKeyboard(QStringLiteral(";sig and more"));
        else
            typeHeld(QStringLiteral(";sig"));
        EXPECT_TRUE(waitUntil([&] { return useCount(QStringLiteral(";sig")) == std::min(field + 1, 3); }));
    }
    EXPECT_TRUE(waitUntil([&] {
        return windowName().startsWith(QStringLiteral("best regards and more|best regards|xbest regards|;sig"));
    })) << "the page holds: "
        << windowName().toStdString();
    EXPECT_EQ(useCount(QStringLiteral(";sig")), 3);
}

} // namespace
