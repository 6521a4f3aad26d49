#include "model/AppSettings.h"
#include "storage/PersistenceService.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TypingTarget.h"

#include <QCoreApplication>
#include <QDate>
#include <QUrl>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "HostProgram.h"
#include "OpenboxTest.h"
#include "RecordingTerminal.h"

namespace {

using SnippetFixtures::snippet;

Snippet immediate(const QString &abbreviation, const QString &content, ContentType type = ContentType::PlainText)
{
    Snippet s = snippet(abbreviation, content);
    s.triggerMode = TriggerMode::Immediate;
    s.contentType = type;
    return s;
}

// The library every case types from.
QList<Snippet> fixtureLibrary()
{
    Snippet regex = immediate(QStringLiteral("(\\d+)kg"), QStringLiteral("$1 kilograms"));
    regex.matchType = AbbreviationMatchType::Regex;
    Snippet greet = snippet(QStringLiteral("greet"), QStringLiteral("Hello {{input:Name}}!"));
    greet.triggerMode = TriggerMode::Delimiter;
    Snippet year = snippet(QStringLiteral(";yr"), QStringLiteral("the year"));
    year.triggerMode = TriggerMode::Delimiter;
    Snippet rich = immediate(QStringLiteral(";rt"), QStringLiteral("bold rich"), ContentType::RichText);
    rich.richTextData = QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 sans-serif;}}{\\b bold} rich}");
    // The typing target's window class names it where no desktop entry does.
    Snippet excluded = immediate(QStringLiteral(";ex"), QStringLiteral("excluded"));
    excluded.appFilterMode = AppFilterMode::Blacklist;
    excluded.filteredApps = {AppIdentifier {QStringLiteral("verbatix_typing_target"), QString(), std::nullopt}};
    return {
        immediate(QStringLiteral(";sig"), QStringLiteral("best regards")),
        immediate(QStringLiteral(";mail"),
            QStringLiteral("Dear {{input:Name}}, {{select:warm,formal}}{{optional:PS}} P.S.{{/optional}}")),
        immediate(QStringLiteral(";day"), QStringLiteral("{{date:iso}}")),
        immediate(QStringLiteral(";cur"), QStringLiteral("a{{cursor}}b")),
        immediate(QStringLiteral(";clip"), QStringLiteral("<{{clipboard}}>")),
        immediate(QStringLiteral(";keys"), QStringLiteral("a{{key:tab}}b{{key:return}}c")),
        immediate(QStringLiteral(";nest"), QStringLiteral("Hi {{snippet:;sig}}")),
        immediate(QStringLiteral(";js"), QStringLiteral("return 1 + 1 // done"), ContentType::JavaScript),
        immediate(QStringLiteral(";bold"), QStringLiteral("**bold** text"), ContentType::Markdown),
        immediate(QStringLiteral(";mark"), QStringLiteral("**bold**{{cursor}}"), ContentType::Markdown),
        // A match of ";hold" is held back while ";holder" may still come.
        immediate(QStringLiteral(";hold"), QStringLiteral("held")),
        immediate(QStringLiteral(";holder"), QStringLiteral("holder")),
        regex,
        greet,
        year,
        rich,
        excluded,
    };
}

// Typing with xdotool into the typing target and into xterm, on an openbox
// desktop, while the application's services run in a host program over
// every Linux back end.
class ExpansionEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        PersistenceService files;
        ASSERT_FALSE(files.saveSnippets(fixtureLibrary()));
        AppSettings settings;
        settings.smartCaseEnabled = true;
        settings.delayAmbiguousExpansions = true;
        ASSERT_FALSE(files.saveSettings(settings));

        // The host switches the desktop's accessibility on; the target,
        // started after it, joins the accessibility bus from its start.
        QProcessEnvironment environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), dataFolder());
        environment.insert(QStringLiteral("VERBATIX_JSRUNNER_PATH"), QStringLiteral(VERBATIX_JSRUNNER));
        host = std::make_unique<HostProgram>(QStringLiteral(VERBATIX_ENGINE_HOST), environment);
        ASSERT_FALSE(host->take(QStringLiteral("ready"), std::chrono::seconds(60)).isEmpty())
            << host->reports().join(u" | ").toStdString();
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        run(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId())});
    }

    void TearDown() override
    {
        host.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    // Empties a field of the target and focuses it, until the host has seen
    // the focus arrive there: the target joins the accessibility bus in the
    // background, so a first focus change may go unreported.
    void prepare(const QString &field)
    {
        ASSERT_TRUE(target->setText(field, QString()));
        const QString role
            = field == u"passwordField" ? QStringLiteral("focus password%20text ") : QStringLiteral("focus text ");
        const QString seen = role + QString::number(target->processId());
        for (int attempt = 0; attempt < 5; ++attempt) {
            host->discard(QStringLiteral("focus"));
            // A window of an earlier test may still be going away and take
            // the activation back once.
            if (!target->focus(QStringLiteral("window")) || !target->focus(field)) {
                run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target->windowId())});
                continue;
            }
            if (!host->take(seen, std::chrono::seconds(3)).isEmpty())
                return;
        }
        FAIL() << "the host never saw the focus in " << field.toStdString()
               << "; it reported: " << host->reports().join(u" | ").toStdString();
    }

    void type(const QString &keys)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
    }

    // Presses the keys named, separated by spaces ("Tab Down").
    void key(const QString &keys)
    {
        run(QStringLiteral("xdotool"),
            QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys.split(u' '));
    }

    // The host answers once no expansion is under way.
    qint64 useCount(const QString &abbreviation)
    {
        const QByteArray encoded = QUrl::toPercentEncoding(abbreviation);
        host->send("count " + encoded);
        const QString reply = host->take(QStringLiteral("count %1 ").arg(QString::fromLatin1(encoded)));
        if (reply.isEmpty())
            ADD_FAILURE() << "no use count; the host reported: " << host->reports().join(u" | ").toStdString();
        return reply.isEmpty() ? -2 : reply.section(u' ', 2).toLongLong();
    }

    // Types the keys, clicks into the text field right of its text so that
    // the caret stays at its end, then types a space, in one go: a held
    // match waits only a moment, and a busy machine may start a second
    // xdotool later than that.
    // (xdotool's type takes every later argument as text; key stops at the
    // next command.)
    void typeThenClickIntoTextFieldThenSpace(const QString &keys)
    {
        QStringList arguments {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
        for (const QChar character : keys)
            arguments.append(character == u';' ? QStringLiteral("semicolon") : QString(character));
        arguments += {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(target->windowId()),
            QStringLiteral("150"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1"),
            QStringLiteral("key"), QStringLiteral("space")};
        run(QStringLiteral("xdotool"), arguments);
    }

    // Brings the xterm of a RecordingTerminal forward with the keyboard.
    void activateTerminal() { onWindowOfClass(QStringLiteral("XTerm"), QStringLiteral("windowactivate")); }

    // Types ";mail" and waits until its fill-in panel is the active window.
    void openMailPanel()
    {
        type(QStringLiteral(";mail"));
        ASSERT_TRUE(waitUntil(
            [&] { return activeWindow() != target->windowId() && activeWindow() != None; }, std::chrono::seconds(20)));
    }

    // Saves the shown fill-in panel as fill-in-typed-<state>.png beside the
    // test program.
    void screenshot(const QString &state)
    {
        const QString path
            = QCoreApplication::applicationDirPath() + QStringLiteral("/fill-in-typed-%1.png").arg(state);
        host->send("screenshot " + QUrl::toPercentEncoding(path));
        EXPECT_FALSE(host->take(QStringLiteral("screenshot")).isEmpty()) << host->reports().join(u" | ").toStdString();
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    }

    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<HostProgram> host;
};

// What happens after the keys are typed.
enum class Then {
    Nothing,
    // Types "X" once the expansion is recorded.
    TypeX,
    // Clicks into the field, then types a space, right after the keys.
    ClickThenSpace,
    // Inserts ";sig" as chosen in a menu.
    ChooseSignature,
};

// The formats the last paste into the rich editor offered.
enum class Paste { NotChecked, Rich, PlainOnly };

struct TypedCase
{
    const char *name;
    const char *field;
    const char *keys;
    Then then;
    // "{today}" stands for today's date.
    const char *expected;
    const char *counted;
    qint64 useCount;
    Paste paste = Paste::NotChecked;
};

void PrintTo(const TypedCase &c, std::ostream *out)
{
    *out << c.name;
}

class ExpansionEndToEndTableTest : public ExpansionEndToEndTest, public ::testing::WithParamInterface<TypedCase>
{ };

TEST_P(ExpansionEndToEndTableTest, TypedAbbreviationLandsInTheTarget)
{
    const TypedCase &c = GetParam();
    const QString field = QString::fromUtf8(c.field);
    prepare(field);
    ASSERT_TRUE(target->setClipboard(QStringLiteral("mine")));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    if (c.then == Then::ClickThenSpace)
        typeThenClickIntoTextFieldThenSpace(QString::fromUtf8(c.keys));
    else
        type(QString::fromUtf8(c.keys));
    switch (c.then) {
    case Then::Nothing:
        break;
    case Then::TypeX:
        ASSERT_TRUE(waitUntil([&] { return useCount(QString::fromUtf8(c.counted)) == 1; }));
        type(QStringLiteral("X"));
        break;
    case Then::ClickThenSpace:
        EXPECT_FALSE(host->take(QStringLiteral("clicks watched")).isEmpty());
        break;
    case Then::ChooseSignature:
        ASSERT_TRUE(target->waitForText(field, QString::fromUtf8(c.keys)));
        host->send("activate " + QUrl::toPercentEncoding(QStringLiteral(";sig")));
        ASSERT_FALSE(host->take(QStringLiteral("activated")).isEmpty()) << host->reports().join(u" | ").toStdString();
        break;
    }
    const QString expected = QString::fromUtf8(c.expected).replace(QStringLiteral("{today}"), today);
    EXPECT_TRUE(target->waitForText(field, expected)) << "the field holds: " << target->text(field).toStdString();
    EXPECT_EQ(useCount(QString::fromUtf8(c.counted)), c.useCount) << host->reports().join(u" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return target->clipboardText() == u"mine"; })) << "the clipboard is restored";
    if (c.paste != Paste::NotChecked) {
        EXPECT_EQ(target->lastOffered().contains(QStringLiteral("text/html")), c.paste == Paste::Rich)
            << "offered: " << target->lastOffered().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ExpansionEndToEndTableTest,
    ::testing::Values(TypedCase {"PlainText", "textField", ";sig", Then::Nothing, "best regards", ";sig", 1},
        TypedCase {"Date", "textField", ";day", Then::Nothing, "{today}", ";day", 1},
        TypedCase {"CursorThenTyping", "textField", ";cur", Then::TypeX, "aXb", ";cur", 1},
        TypedCase {"Clipboard", "textField", ";clip", Then::Nothing, "<mine>", ";clip", 1},
        TypedCase {"TabAndReturnKeys", "editor", ";keys", Then::Nothing, "a\tb\nc", ";keys", 1},
        TypedCase {"NestedSnippet", "textField", ";nest", Then::Nothing, "Hi best regards", ";nest", 1},
        TypedCase {"ScriptEndingInALineComment", "textField", ";js", Then::Nothing, "2", ";js", 1},
        TypedCase {"MarkdownKeepsBold", "richEditor", ";bold", Then::Nothing, "**bold** text", ";bold", 1, Paste::Rich},
        TypedCase {"RichTextKeepsBold", "richEditor", ";rt", Then::Nothing, "**bold** rich", ";rt", 1, Paste::Rich},
        TypedCase {"MarkdownWithCursorStaysMarkup", "richEditor", ";mark", Then::Nothing, "**bold**", ";mark", 1,
            Paste::PlainOnly},
        TypedCase {"RegexCaptureGroup", "textField", "12kg", Then::Nothing, "12 kilograms", "(\\d+)kg", 1},
        TypedCase {"TypedArguments", "textField", "greet<Ann<", Then::Nothing, "Hello Ann!", "greet", 1},
        // Return sends a one-line field's text; it breaks a line elsewhere.
        TypedCase {"ReturnInAOneLineFieldExpandsNothing", "textField", ";yr\n", Then::Nothing, ";yr", ";yr", 0},
        TypedCase {"ReturnInATextAreaExpands", "editor", ";yr\n", Then::Nothing, "the year\n", ";yr", 1},
        TypedCase {"SmartCaseAllCapitals", "textField", ";SIG", Then::Nothing, "BEST REGARDS", ";sig", 1},
        TypedCase {"SmartCaseCapitalised", "textField", ";Sig", Then::Nothing, "Best regards", ";sig", 1},
        TypedCase {"PasswordFieldRefuses", "passwordField", ";sig", Then::Nothing, ";sig", ";sig", 0},
        TypedCase {"ExcludedApplication", "textField", ";ex", Then::Nothing, ";ex", ";ex", 0},
        TypedCase {"HeldMatchDroppedByAClick", "textField", ";hold", Then::ClickThenSpace, ";hold ", ";hold", 0},
        TypedCase {"ChosenSnippetAtTheCaret", "textField", "x", Then::ChooseSignature, "xbest regards", ";sig", 1}),
    [](const ::testing::TestParamInfo<TypedCase> &info) { return std::string(info.param.name); });

TEST_F(ExpansionEndToEndTest, AFilledInSnippetLandsWhereItWasTyped)
{
    prepare(QStringLiteral("textField"));
    openMailPanel();
    screenshot(QStringLiteral("opened"));
    type(QStringLiteral("Ann"));
    key(QStringLiteral("Tab Down Tab space"));
    ASSERT_FALSE(host->take(QStringLiteral("preview Dear%20Ann%2C%20formal%20P.S.")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    screenshot(QStringLiteral("filled"));
    key(QStringLiteral("ctrl+Return"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("Dear Ann, formal P.S.")))
        << "the field holds: " << target->text(QStringLiteral("textField")).toStdString();
    EXPECT_EQ(activeWindow(), target->windowId());
    EXPECT_EQ(useCount(QStringLiteral(";mail")), 1);
    // The field has the keyboard again.
    type(QStringLiteral("!"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral("Dear Ann, formal P.S.!")));
}

TEST_F(ExpansionEndToEndTest, EscapeOnThePanelLeavesWhatWasTyped)
{
    prepare(QStringLiteral("textField"));
    openMailPanel();
    type(QStringLiteral("Bo"));
    ASSERT_FALSE(host->take(QStringLiteral("preview Dear%20Bo%2C%20warm")).isEmpty())
        << host->reports().join(u" | ").toStdString();
    screenshot(QStringLiteral("before-escape"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == target->windowId(); }));
    EXPECT_EQ(useCount(QStringLiteral(";mail")), 0);
    type(QStringLiteral("!"));
    EXPECT_TRUE(target->waitForText(QStringLiteral("textField"), QStringLiteral(";mail!")))
        << "the field holds: " << target->text(QStringLiteral("textField")).toStdString();
}

TEST_F(ExpansionEndToEndTest, AnAbbreviationExpandsInATerminal)
{
    const RecordingTerminal xterm(session);
    activateTerminal();
    type(QStringLiteral(";sig"));
    // The line goes to the file once the expansion has been pasted.
    EXPECT_TRUE(waitUntil([&] { return useCount(QStringLiteral(";sig")) == 1; }));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(xterm.waitForTyped("best regards\n")) << "typed: " << xterm.typed().toStdString();
}

// Return has sent the line before the abbreviation could be replaced:
// nothing is deleted or pasted at the next line.
TEST_F(ExpansionEndToEndTest, ReturnAfterAnAbbreviationInATerminalLeavesTheLineAsTyped)
{
    const RecordingTerminal xterm(session);
    activateTerminal();
    type(QStringLiteral("it is ;yr"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(xterm.waitForTyped("it is ;yr\n")) << "typed: " << xterm.typed().toStdString();
    EXPECT_EQ(useCount(QStringLiteral(";yr")), 0);
    type(QStringLiteral("next"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(xterm.waitForTyped("it is ;yr\nnext\n")) << "typed: " << xterm.typed().toStdString();
}

} // namespace
