#include "rendering/RtfReader.h"
#include "testsupport/IsolatedDataTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QUrl>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "KeySchedulePlayer.h"
#include "OpenboxTest.h"
#include "XclipOwners.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The main window over the application's services, with its library in the
// test's data folder, on a desktop that openbox runs and whose session has
// accessibility switched off (the banner's state).
class MainWindowEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setAccessibility(accessibilityOn());
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_MAIN_WINDOW_HOST), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(30)).isEmpty())
            << host->reports().join(u" | ").toStdString();
    }

    void TearDown() override
    {
        host.reset();
        if (!IsSkipped() && !accessibilityOn())
            setAccessibility(true);
        OpenboxTestOn::TearDown();
    }

    virtual bool accessibilityOn() const { return false; }

    // Where the host says a widget or row is on the screen.
    QPoint where(const QString &command, const QString &name)
    {
        host->send((command + u' ' + name).toUtf8());
        const QStringList at = host->take(QStringLiteral("at ") + name + u' ').split(u' ');
        if (at.size() != 4) {
            ADD_FAILURE() << "no place for " << name.toStdString()
                          << "; reports: " << host->reports().join(u" | ").toStdString();
            return {};
        }
        return {at[2].toInt(), at[3].toInt()};
    }

    void mouse(const QStringList &arguments) { run(QStringLiteral("xdotool"), arguments); }

    void moveTo(const QPoint &point)
    {
        mouse({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
            QString::number(point.y())});
    }

    void click(const QPoint &point)
    {
        moveTo(point);
        mouse({QStringLiteral("click"), QStringLiteral("1")});
    }

    void keys(const QStringList &arguments)
    {
        QStringList all {arguments.first(), QStringLiteral("--delay"), QStringLiteral("40")};
        all << arguments.mid(1);
        run(QStringLiteral("xdotool"), all);
    }

    int count()
    {
        host->send("count");
        return host->take(QStringLiteral("count ")).section(u' ', 1).toInt();
    }

    void screenshot(const QString &name)
    {
        const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
        host->send("screenshot " + QUrl::toPercentEncoding(path));
        EXPECT_FALSE(host->take(QStringLiteral("screenshot ")).isEmpty());
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    // Clicks the middle of the named control and waits for it to take the focus.
    void focus(const QString &name)
    {
        const QPoint place = where(QStringLiteral("where"), name);
        ASSERT_FALSE(place.isNull());
        host->discard(QStringLiteral("focus"));
        click(place);
        ASSERT_FALSE(host->take(QStringLiteral("focus ") + name).isEmpty()) << name.toStdString() << " took no focus";
    }

    // Opens the seeded signature in the window's snippet editor.
    void editSignature()
    {
        host->send("seed");
        ASSERT_FALSE(host->take(QStringLiteral("seeded ")).isEmpty());
        host->send("editor");
        ASSERT_FALSE(host->take(QStringLiteral("editor")).isEmpty());
        // The window grows for the editor while the window manager lets it,
        // which may move the row under a click already on its way.
        const auto editorShown = [&] {
            host->send("where snippet-editor");
            return !host->take(QStringLiteral("at snippet-editor "), std::chrono::seconds(2)).isEmpty();
        };
        for (int attempt = 0; attempt < 3 && !editorShown(); ++attempt)
            click(where(QStringLiteral("row"), QStringLiteral(";sig")));
        ASSERT_TRUE(waitUntil(editorShown)) << host->reports().join(u" | ").toStdString();
    }

    // The snippet with that abbreviation as the library file holds it.
    QJsonObject snippetOnDisk(const QString &abbreviation) const
    {
        QFile file(dataPath(QStringLiteral("snippets.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QJsonValue &snippet : QJsonDocument::fromJson(file.readAll()).array()) {
            if (snippet[u"abbreviation"].toString() == abbreviation)
                return snippet.toObject();
        }
        return {};
    }

    // The rich text of that snippet's stored RTF; empty without readable RTF.
    RichText richTextOnDisk(const QString &abbreviation) const
    {
        const QByteArray rtf
            = QByteArray::fromBase64(snippetOnDisk(abbreviation)[u"richTextData"].toString().toLatin1());
        auto read = RtfReader::read(rtf);
        return std::holds_alternative<RichText>(read) ? std::get<RichText>(read) : RichText();
    }

    // Whether `text` carries `part` in one run whose attributes pass `check`.
    static bool hasRun(
        const RichText &text, const QString &part, const std::function<bool(const RichTextAttributes &)> &check)
    {
        const qsizetype start = text.text().indexOf(part);
        if (start < 0)
            return false;
        return std::any_of(text.runs().cbegin(), text.runs().cend(), [&](const RichTextRun &run) {
            return run.start <= start && start + part.size() <= run.start + run.length && check(run.attributes);
        });
    }

    std::unique_ptr<HostProgram> host;
    XclipOwners clipboardOwners {session};
};

TEST_F(MainWindowEndToEndTest, BannerRequestNewSnippetAndSearch)
{
    EXPECT_FALSE(host->take(QStringLiteral("banner shown")).isEmpty()) << "accessibility is off";
    host->send("seed");
    const QString workId = host->take(QStringLiteral("seeded ")).section(u' ', 1).toUpper();
    ASSERT_FALSE(workId.isEmpty());
    screenshot(QStringLiteral("main-e2e-banner"));

    click(where(QStringLiteral("where"), QStringLiteral("accessibility-banner-request")));
    EXPECT_FALSE(host->take(QStringLiteral("banner gone")).isEmpty()) << "Request Access turned accessibility on";

    const int before = count();
    keys({QStringLiteral("key"), QStringLiteral("ctrl+n")});
    EXPECT_TRUE(waitUntil([&] { return count() == before + 1; }));

    click(where(QStringLiteral("where"), QStringLiteral("snippet-search-field")));
    keys({QStringLiteral("type"), QStringLiteral("regards")});
    EXPECT_FALSE(host->take(QStringLiteral("displayed 1 snippets")).isEmpty()) << "the search found the signature";
    screenshot(QStringLiteral("main-e2e-search"));
}

TEST_F(MainWindowEndToEndTest, ARowDraggedOntoAGroupIsMovedOnDisk)
{
    host->send("seed");
    const QString workId = host->take(QStringLiteral("seeded ")).section(u' ', 1).toUpper();
    ASSERT_FALSE(workId.isEmpty());
    const QPoint row = where(QStringLiteral("row"), QStringLiteral(";sig"));
    const QPoint group = where(QStringLiteral("group"), QStringLiteral("Work"));
    ASSERT_FALSE(row.isNull() || group.isNull());

    // Pressed, then moved in steps as a hand does: the first steps start the
    // drag, the last ones cross to the group.
    moveTo(row);
    mouse({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 8; ++step)
        moveTo(row + (group - row) * step / 8);
    // A drag sends its next position only once the target has answered the
    // last: after two more moves over the group its answer is known.
    for (const int nudge : {2, 4}) {
        host->discard(QStringLiteral("drag move"));
        moveTo(group + QPoint(nudge, 0));
        ASSERT_FALSE(host->take(QStringLiteral("drag move")).isEmpty()) << "the drag is over the sidebar";
    }
    screenshot(QStringLiteral("main-e2e-drag"));
    mouse({QStringLiteral("mouseup"), QStringLiteral("1")});

    EXPECT_TRUE(waitUntil([&] {
        return snippetOnDisk(QStringLiteral(";sig"))[u"groupId"].toString().toUpper() == workId;
    })) << "the signature is saved in the group; reports: "
        << host->reports().join(u" | ").toStdString();
}

TEST_F(MainWindowEndToEndTest, TheChosenSnippetIsEditedWithItsPreviewAndOptions)
{
    editSignature();
    for (const QString &section :
        {QStringLiteral("snippet-preview-section"), QStringLiteral("snippet-options-section")})
        EXPECT_FALSE(where(QStringLiteral("where"), section).isNull()) << section.toStdString();
    focus(QStringLiteral("snippet-title-field"));
    keys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("type"), QStringLiteral("Sign-off")});
    EXPECT_TRUE(waitUntil([&] { return snippetOnDisk(QStringLiteral(";sig"))[u"label"].toString() == u"Sign-off"; }));
    click(where(QStringLiteral("where"), QStringLiteral("snippet-options-disclosure")));
    EXPECT_TRUE(waitUntil([&] {
        host->send("where snippet-enabled-toggle");
        return !host->take(QStringLiteral("at snippet-enabled-toggle "), std::chrono::seconds(1)).isEmpty();
    })) << "the options open";
    screenshot(QStringLiteral("editor-sections-in-app"));

    click(where(QStringLiteral("where"), QStringLiteral("snippet-version-history")));
    EXPECT_TRUE(waitUntil([&] {
        host->send("where version-history");
        return !host->take(QStringLiteral("at version-history "), std::chrono::seconds(1)).isEmpty();
    })) << "the toolbar opens the version history";
}

// The first key makes the snippet leave the search result; the editor stays
// on it and every later key goes into the same field.
TEST_F(MainWindowEndToEndTest, TypingOnAfterTheSnippetLeavesTheSearchResultKeepsEveryKey)
{
    editSignature();
    focus(QStringLiteral("snippet-search-field"));
    keys({QStringLiteral("type"), QStringLiteral("Signature")});
    ASSERT_FALSE(host->take(QStringLiteral("displayed 1 snippets")).isEmpty());
    focus(QStringLiteral("snippet-title-field"));
    keys({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    keys({QStringLiteral("type"), QStringLiteral("Zeta text")});
    EXPECT_TRUE(waitUntil([&] { return snippetOnDisk(QStringLiteral(";sig"))[u"label"].toString() == u"Zeta text"; }))
        << snippetOnDisk(QStringLiteral(";sig"))[u"label"].toString().toStdString();
    EXPECT_FALSE(where(QStringLiteral("where"), QStringLiteral("snippet-editor")).isNull()) << "the editor stays";
    screenshot(QStringLiteral("main-e2e-edited-out-of-search"));
}

TEST_F(MainWindowEndToEndTest, ARichTextSnippetIsTypedFormattedAndPastedInto)
{
    editSignature();
    // The type picker by keyboard: one row down from "Plain Text".
    focus(QStringLiteral("snippet-content-type"));
    keys({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] {
        return snippetOnDisk(QStringLiteral(";sig"))[u"contentType"].toString() == u"richText";
    })) << host->reports().join(u" | ").toStdString();

    focus(QStringLiteral("snippet-content-editor"));
    keys({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    keys({QStringLiteral("type"), QStringLiteral(" and thanks")});
    keys({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+b")});
    EXPECT_TRUE(waitUntil([&] {
        return snippetOnDisk(QStringLiteral(";sig"))[u"content"].toString() == u"Best regards and thanks"
            && hasRun(richTextOnDisk(QStringLiteral(";sig")), QStringLiteral("Best regards and thanks"),
                [](const RichTextAttributes &attributes) { return attributes.bold; });
    })) << snippetOnDisk(QStringLiteral(";sig"))[u"content"].toString().toStdString();

    ASSERT_TRUE(clipboardOwners.own(
        R"({\rtf1\ansi{\fonttbl{\f0 Serif;}}\f0\fs24  from {\i Ann}})", QStringLiteral("text/rtf")));
    keys({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("ctrl+v")});
    EXPECT_TRUE(waitUntil([&] {
        return snippetOnDisk(QStringLiteral(";sig"))[u"content"].toString() == u"Best regards and thanks from Ann"
            && hasRun(richTextOnDisk(QStringLiteral(";sig")), QStringLiteral("Ann"),
                [](const RichTextAttributes &attributes) { return attributes.italic && !attributes.bold; });
    })) << snippetOnDisk(QStringLiteral(";sig"))[u"content"].toString().toStdString();
    screenshot(QStringLiteral("editor-rich-text"));
}

// The window as a user has it once Verbatix asked for accessibility: Qt's
// bridge then holds each typed key until the registry has seen it, while
// clicks and window changes go straight through. Keys come from the
// display's own keyboard, held as a person holds them.
class EditorInMainWindowEndToEndTest : public MainWindowEndToEndTest
{
protected:
    bool accessibilityOn() const override { return true; }

    void SetUp() override
    {
        MainWindowEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        keyboard = std::make_unique<KeySchedulePlayer>();
    }

    void TearDown() override
    {
        keyboard.reset();
        MainWindowEndToEndTest::TearDown();
    }

    // Lower-case letters, digits, spaces and unshifted punctuation, each held
    // 40 ms and the next pressed 10 ms after its release.
    void typeOnKeyboard(const QString &text)
    {
        QList<KeyCode> codes;
        for (const QChar c : text)
            codes.append(keyboard->code(c == u' ' ? XK_space : KeySym(c.unicode())));
        keyboard->play(tapped(codes, std::chrono::milliseconds(50), std::chrono::milliseconds(40)));
        keyboard->finish();
    }

    // Control with one letter, as a hand plays the chord.
    void chordOnKeyboard(KeySym letter)
    {
        const KeyCode control = keyboard->code(XK_Control_L);
        const KeyCode code = keyboard->code(letter);
        using std::chrono::milliseconds;
        keyboard->play({{milliseconds(0), control, true}, {milliseconds(0), code, true},
            {milliseconds(40), code, false}, {milliseconds(50), control, false}});
        keyboard->finish();
    }

    QString fieldText(const QString &name) { return host->fieldText(name); }

    unsigned long mainWindow()
    {
        host->send("window");
        return host->take(QStringLiteral("window ")).section(u' ', 1).toULong();
    }

    // Minimised through the window manager, as the title bar's button does.
    void minimise(unsigned long window)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window)});
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        ASSERT_TRUE(waitUntil([&] {
            return cardinal(display, window, "WM_STATE", wmState) == IconicState && activeWindow() != window;
        })) << "the window was not minimised";
    }

    // A new snippet, with no abbreviation, in the editor.
    void newSnippet()
    {
        const int before = count();
        host->discard(QStringLiteral("focus"));
        chordOnKeyboard(XK_n);
        ASSERT_TRUE(waitUntil([&] { return count() == before + 1; }));
        ASSERT_FALSE(host->take(QStringLiteral("focus snippet-abbreviation-field")).isEmpty())
            << "the new snippet's empty abbreviation takes the focus";
    }

    // The first button where the pointer is, held as a finger holds it.
    void clickHeld()
    {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    std::unique_ptr<KeySchedulePlayer> keyboard;
};

// The library's search field is one of our own fields: an abbreviation typed
// into it, delimiter and all, expands nothing.
TEST_F(EditorInMainWindowEndToEndTest, AnAbbreviationTypedIntoTheSearchFieldExpandsNothing)
{
    host->send("seed");
    ASSERT_FALSE(host->take(QStringLiteral("seeded ")).isEmpty());
    host->send("expand");
    ASSERT_FALSE(host->take(QStringLiteral("expanding"), std::chrono::seconds(30)).isEmpty())
        << host->reports().join(u" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !snippetOnDisk(QStringLiteral(";sig")).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(focus(QStringLiteral("snippet-search-field")));
    typeOnKeyboard(QStringLiteral(";sig x"));
    QString typed;
    EXPECT_TRUE(waitUntil([&] { return (typed = fieldText(QStringLiteral("snippet-search-field"))) == u";sig x"; }))
        << "the search field holds \"" << typed.toStdString() << "\"";
    EXPECT_EQ(snippetOnDisk(QStringLiteral(";sig"))[u"useCount"].toInt(), 0);
}

// Minimised with the editor open and brought back as a user does, the window
// takes the keys typed on at once into the field that had the focus; for a
// snippet without an abbreviation none of them goes into Abbreviation.
TEST_F(EditorInMainWindowEndToEndTest, KeysTypedAfterARestoreLandInTheFieldThatHadTheFocus)
{
    editSignature();
    const unsigned long window = mainWindow();
    ASSERT_NE(window, 0UL);
    const struct
    {
        const char *restoredBy;
        std::function<void()> restore;
        const char *field;
    } cases[] = {
        {"the tray's Open Verbatix", [&] { host->send("openverbatix"); }, "snippet-title-field"},
        // What a task bar sends: _NET_ACTIVE_WINDOW from a pager.
        {"the window manager",
            [&] {
                run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
            },
            "snippet-content-editor"},
    };
    for (const auto &step : cases) {
        const QString field = QString::fromLatin1(step.field);
        ASSERT_NO_FATAL_FAILURE(newSnippet());
        ASSERT_NO_FATAL_FAILURE(focus(field));
        chordOnKeyboard(XK_a);
        typeOnKeyboard(QStringLiteral("before"));
        ASSERT_TRUE(waitUntil([&] { return fieldText(field) == u"before"; })) << fieldText(field).toStdString();

        ASSERT_NO_FATAL_FAILURE(minimise(window));
        step.restore();
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }))
            << step.restoredBy << " did not bring the window back";
        typeOnKeyboard(QStringLiteral(" and after"));
        QString typed;
        EXPECT_TRUE(waitUntil([&] { return (typed = fieldText(field)) == u"before and after"; }))
            << step.restoredBy << ": " << step.field << " holds \"" << typed.toStdString() << "\"";
        EXPECT_EQ(fieldText(QStringLiteral("snippet-abbreviation-field")), QString()) << step.restoredBy;
    }
    screenshot(QStringLiteral("main-e2e-typed-after-restore"));
}

// Ctrl+N and a click on Label before the new editor has appeared: the label
// typed right after lands in the new snippet's Label, never in Abbreviation.
TEST_F(EditorInMainWindowEndToEndTest, ALabelClickedRightAfterNewSnippetTakesTheTypedLabel)
{
    editSignature();
    moveTo(where(QStringLiteral("where"), QStringLiteral("snippet-title-field")));
    for (int run = 0; run < 6; ++run) {
        const int before = count();
        chordOnKeyboard(XK_n);
        // From at once to 30 ms after the chord, as fast hands vary.
        std::this_thread::sleep_for(std::chrono::milliseconds(6 * run));
        clickHeld();
        const QString label = QStringLiteral("label ") + QString::number(run);
        typeOnKeyboard(label);
        ASSERT_TRUE(waitUntil([&] { return count() == before + 1; })) << "run " << run;
        QString typed;
        EXPECT_TRUE(waitUntil([&] {
            return (typed = fieldText(QStringLiteral("snippet-title-field"))).contains(label);
        })) << "run "
            << run << ": Label holds \"" << typed.toStdString() << "\"";
        EXPECT_EQ(fieldText(QStringLiteral("snippet-abbreviation-field")), QString()) << "run " << run;
    }
}

} // namespace
