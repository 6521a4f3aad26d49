#include "RecordingPacer.h"
#include "testsupport/QtPrinters.h"

#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/MainThreadGate.h"
#include "expansion/TextInserter.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeKeySynthesizer.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePointerClickMonitor.h"
#include "platform/fake/FakeUserKeyboardHold.h"
#include "platform/fake/FakeWorkspace.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TestTimeScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>
#include <semaphore>
#include <stop_token>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Key = KeystrokeAction::SimulatedKey;
using Selection = Pasteboard::Selection;

const PasteboardContent usersClipboard {
    {QStringLiteral("text/plain"), "mine"}, {QStringLiteral("text/html"), "<b>mine</b>"}};

class TextInserterTest : public ::testing::Test
{
protected:
    TextInserterTest()
    {
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, taps.function());
        monitor->startMonitoring();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        // Unless a test says otherwise, the user's keys cannot be held.
        hold.answer = UserKeyboardHold::Taken::unavailable;
        makeInserter(&keys);
    }

    // The gate limit drops a hop that a main thread busy elsewhere has not
    // started in time. Here the main thread does nothing but serve the
    // insertion: only a loaded machine's scheduler could keep it from a hop,
    // for half a second and more, so tests not about the gate give it a
    // generous ceiling instead of the product's limit. Tests of the gate set
    // their own limit.
    static std::chrono::milliseconds servedGateLimit() { return scaledCeiling(10s); }

    void makeInserter(KeySynthesizer *synthesizer, std::chrono::milliseconds gateLimit = servedGateLimit())
    {
        auto ownedPacer = std::make_unique<RecordingPacer>();
        pacer = ownedPacer.get();
        inserter = std::make_unique<TextInserter>(TextInserter::Collaborators {pasteboard, synthesizer, &workspace,
                                                      accessibility.get(), monitor.get(), &hold, clicks.function()},
            std::move(ownedPacer), gateLimit);
    }

    // Runs the insertion on its own thread while the event loop serves its
    // hops to the main thread.
    static bool run(const std::function<bool()> &insertion)
    {
        auto result = std::async(std::launch::async, insertion);
        EXPECT_TRUE(waitUntil([&] { return result.wait_for(0s) == std::future_status::ready; }));
        return result.get();
    }

    bool insert(const TextInsertion &insertion)
    {
        return run([&] { return inserter->insertTextSegments(insertion); });
    }

    // Our own keys come back through the tap, as the display records them,
    // while the monitor records at all.
    void echoOwnKeys()
    {
        keys.onKeyDown = [this](SyntheticKey key) {
            if (!monitor->isMonitoring())
                return;
            if (key == SyntheticKey::backspace)
                tap().queueKey(VirtualKeyCode::backspace);
            else if (key == SyntheticKey::tab)
                tap().queueKey(VirtualKeyCode::tab);
            else if (key == SyntheticKey::space)
                tap().queueKey(VirtualKeyCode::space);
            else if (key == SyntheticKey::left)
                tap().queueKey(VirtualKeyCode::arrowLeft);
            else if (key == SyntheticKey::v || key == SyntheticKey::insert)
                tap().queueKey(9, QString(), KeyModifier::Control);
        };
    }

    FakeKeyEventTap &tap() { return *taps.lastTap; }

    // A decision is watched, and the user types the text just before our
    // key first goes down: it lands before what that key pastes.
    void watchAndTypeJustBefore(SyntheticKey ours, const QString &typed)
    {
        echoOwnKeys();
        inserter->noteDecision();
        keys.onKeyDown = [this, ours, typed, once = false, echo = keys.onKeyDown](SyntheticKey key) mutable {
            if (key == ours && !std::exchange(once, true))
                tap().queueKey(0, typed);
            echo(key);
        };
    }

    std::optional<int> typeAfterThePasteKey(const QStringList &typed, std::optional<int> &second);

    // ";x" expands to "A" while the user types on, "a" typed before the
    // keyboards were held: the restore waits for a pause in the typing.
    void insertWhileTheUserTypesOn()
    {
        hold.answer = UserKeyboardHold::Taken::held;
        echoOwnKeys();
        const std::optional<int> decision = inserter->noteDecision();
        tap().queueKey(0, QStringLiteral("a"));
        EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("A")}, {}, {}}));
        inserter->dropDecision(*decision);
    }

    // "x" expands to "A" in an application that takes no paste by itself,
    // while the user types ";y" on, completing the next abbreviation.
    void insertWhileTheNextIsTyped(std::optional<int> &second)
    {
        pasteboard.fetchesAtOnce = false;
        echoOwnKeys();
        monitor->setOnKeyPress([&](const QString &text) {
            if (text == u"y")
                second = inserter->noteDecision();
        });
        const std::optional<int> first = inserter->noteDecision();
        tap().queueKey(0, QStringLiteral(";"));
        tap().queueKey(0, QStringLiteral("y"));
        EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
        inserter->dropDecision(*first);
    }

    // A decision is watched, and the user types the text right after one of
    // our keys first goes down.
    void watchAndTypeAfter(SyntheticKey ours, const QString &typed)
    {
        echoOwnKeys();
        inserter->noteDecision();
        auto once = std::make_shared<bool>(false);
        const auto type = [this, typed, once] {
            if (!std::exchange(*once, true))
                tap().queueKey(0, typed);
        };
        keys.onKeyDown = [ours, type, echo = keys.onKeyDown](SyntheticKey key) {
            echo(key);
            if (key == ours)
                type();
        };
    }

    // The application the paste key went to makes each request once, in
    // order, the given ms after that key (or when the insertion next looks).
    struct Request
    {
        int afterPasteKey;
        std::function<void()> make;
    };
    void requestAfterThePasteKey(QList<Request> requests)
    {
        pasteKeyAt = -1;
        requestsMade = 0;
        pasteboard.fetchesAtOnce = false;
        keys.onKeyDown = [this](SyntheticKey key) {
            if (key == SyntheticKey::v)
                pasteKeyAt = int(pacer->elapsed().count());
        };
        pacer->afterPause = [this, requests = std::move(requests)](std::chrono::milliseconds) {
            if (pasteKeyAt >= 0 && requestsMade < requests.size()
                && sinceThePasteKey() >= requests[requestsMade].afterPasteKey)
                requests[requestsMade++].make();
        };
    }
    int sinceThePasteKey() const { return int(pacer->elapsed().count()) - pasteKeyAt; }

    // The user's keys are held, on the pacer's clock, and logged as they go;
    // a text field has the focus; lastPasteKeyAt follows the paste key.
    void holdKeysTypedIntoATextField()
    {
        hold.answer = UserKeyboardHold::Taken::held;
        hold.clock = [this] { return pacer->elapsed(); };
        hold.onReleased = [this] { log.append(QStringLiteral("let go")); };
        provider.focus(FakeAccessibilityProvider::textField());
        keys.onKeyDown = [this](SyntheticKey key) {
            if (key == SyntheticKey::v)
                lastPasteKeyAt = pacer->elapsed();
        };
    }

    // The user's keys are held, and logged, until the run lets them go or
    // the hold's ceiling passes on the pacer's clock; the user typed "z"
    // meanwhile. The ceiling passes once the test hands the pacer's time to
    // hold.timePasses().
    void holdUntilItsCeilingWhileZIsTyped()
    {
        hold.answer = UserKeyboardHold::Taken::held;
        hold.clock = [this] { return pacer->elapsed(); };
        hold.onTaken = [this] { log.append(QStringLiteral("hold")); };
        hold.onReleased = [this] {
            log.append(QStringLiteral("let go"));
            tap().queueKey(0, QStringLiteral("z"));
        };
    }

    FakeEventLog log;
    FakePasteboard pasteboard {log};
    FakeKeySynthesizer keys {log};
    FakeUserKeyboardHold hold;
    FakeWorkspace workspace;
    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    FakeKeyEventTapFactory taps;
    FakePointerClickMonitorFactory clicks;
    std::unique_ptr<KeyboardMonitor> monitor;
    RecordingPacer *pacer = nullptr;
    std::unique_ptr<TextInserter> inserter;
    std::atomic<int> pasteKeyAt = -1;
    std::atomic<qsizetype> requestsMade = 0;
    std::optional<std::chrono::milliseconds> lastPasteKeyAt;
};

TEST_F(TextInserterTest, PastesEachSegmentWithTheKeyBetweenAndRestoresTheClipboard)
{
    EXPECT_TRUE(
        insert({QStringLiteral(";x"), true, {QStringLiteral("He"), QStringLiteral("llo")}, {{2, Key::Tab}}, {}}));

    EXPECT_EQ(
        log.line(), QStringLiteral("write \"He\" · BS×3 · ^V · Tab · write \"llo\" · ^V · restore \"mine\" text/html"));
    // Backspaces, the pause after them, then per piece: before the key,
    // after it, and the settling pause (longer after the last). The
    // application took the first piece at once; the second is written once
    // it has asked for nothing more for 200 ms (the Tab key's 6 ms, and 64 ms
    // more). The last settle watches the requests until the paste is
    // done (170 ms into it) and then just waits. Each paste key is one batch
    // with its modifier, with no pause inside.
    EXPECT_EQ(pacer->pauses, QList<int>({6, 6, 6, 5, 5, 30, 100, 6, 64, 5, 30, 170, 80}));
    EXPECT_EQ(keys.chordCount, 2);
    EXPECT_EQ(keys.unwaitedChords, 0) << "a key the user is pressing is let go before each chord";
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
    EXPECT_EQ(keys.modifierReleaseCount, 1);
}

// The insertion's thread may be stalled at any pause by a machine busy
// elsewhere, past the display's repeat delay: no key of ours is down while
// it pauses, or the display would type it again (one Backspace too many
// deletes the user's text). Backspaces, a key between pieces and the arrow
// keys back to the caret mark alike.
TEST_F(TextInserterTest, NoKeyOfOursIsDownWhileTheInsertionPauses)
{
    int pausesWithAKeyDown = 0;
    pacer->afterPause = [&](std::chrono::milliseconds) { pausesWithAKeyDown += keys.isAKeyDown() ? 1 : 0; };
    EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("He"), QStringLiteral("llo")}, {{2, Key::Tab}},
        std::optional<qsizetype>(3)}));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"He\" · BS×3 · ^V · Tab · write \"llo\" · ^V · Left×2 · restore \"mine\" text/html"));
    EXPECT_EQ(pausesWithAKeyDown, 0);
}

struct SegmentCase
{
    const char *name;
    QString typedText;
    QStringList segments;
    QList<KeystrokeAction> keystrokes;
    std::optional<qsizetype> cursorPosition;
    QString expectedLog;
    // The pauses after the last paste key's first 30 ms: the settle (250 ms
    // when the last segment was pasted, 100 ms when an empty one follows),
    // the keys sent after it (6 ms each) and what is left of the 200 ms the
    // application must be quiet before the restore; 0 without paste.
    int afterLastPaste;
};

// With an empty clipboard, which the restore leaves empty.
class SegmentedInsertionTest : public TextInserterTest, public ::testing::WithParamInterface<SegmentCase>
{
protected:
    SegmentedInsertionTest() { pasteboard.copyByAnotherProgram(Selection::clipboard, {}); }
};

TEST_P(SegmentedInsertionTest, SendsThePiecesKeysAndCaretMoves)
{
    const SegmentCase &c = GetParam();
    EXPECT_TRUE(insert({c.typedText, false, c.segments, c.keystrokes, c.cursorPosition}));
    EXPECT_EQ(log.line(), c.expectedLog);
    const qsizetype afterLastPasteKey = pacer->pauses.lastIndexOf(30);
    const int pausedAfter = afterLastPasteKey < 0
        ? 0
        : std::accumulate(pacer->pauses.cbegin() + afterLastPasteKey + 1, pacer->pauses.cend(), 0);
    EXPECT_EQ(pausedAfter, c.afterLastPaste);
}

const QString twentyCharacters = QStringLiteral("abcdefghijklmnopqrst");

INSTANTIATE_TEST_SUITE_P(Cases, SegmentedInsertionTest,
    ::testing::Values(SegmentCase {"EnterAtTheEnd", {}, {QStringLiteral("Hi"), {}}, {{2, Key::Enter}}, {},
                          QStringLiteral("write \"Hi\" · ^V · Return · restore"), 170},
        SegmentCase {"CaretThreeBeforeTheEnd", {}, {twentyCharacters}, {}, 17,
            QStringLiteral("write \"abcdefghijklmnopqrst\" · ^V · Left×3 · restore"), 268},
        SegmentCase {"CaretAtTheEnd", {}, {twentyCharacters}, {}, 20,
            QStringLiteral("write \"abcdefghijklmnopqrst\" · ^V · restore"), 250},
        // Moving the caret before the key would type the rest into the middle.
        SegmentCase {"KeyAfterTheCaretMark", {}, {QStringLiteral("AB"), QStringLiteral("C")}, {{2, Key::Tab}}, 1,
            QStringLiteral("write \"AB\" · ^V · Tab · write \"C\" · ^V · restore"), 250},
        SegmentCase {"CaretMarkAfterTheLastKey", {}, {QStringLiteral("A"), QStringLiteral("BC")}, {{1, Key::Tab}}, 2,
            QStringLiteral("write \"A\" · ^V · Tab · write \"BC\" · ^V · Left · restore"), 256},
        SegmentCase {"CharactersCountAsGraphemes", QStringLiteral("e\u0301🇫🇷"), {QStringLiteral("x")}, {}, {},
            QStringLiteral("write \"x\" · BS×2 · ^V · restore"), 250}),
    [](const auto &info) { return std::string(info.param.name); });

// A snippet with nothing to paste (keys only, a script's empty result, an
// empty clipboard) still deletes the abbreviation: it takes the first step
// as any other does. Where the keyboard has gone elsewhere, nothing is
// deleted and the user is told; the clipboard, with nothing to copy (the
// delimiter the field holds is not the snippet's), keeps what it holds. What was typed on meanwhile is pasted after the
// keys.
TEST_F(TextInserterTest, ASnippetWithNothingToPasteTakesTheFirstStep)
{
    struct Case
    {
        const char *name;
        QStringList segments;
        QList<KeystrokeAction> keystrokes;
        QString typedOn;
        quint64 focusNow;
        QString expectedLog;
        // The delimiter put back after the expansion.
        qsizetype textAfter = 0;
    };
    const QList<KeystrokeAction> tab {{0, Key::Tab}};
    const QList<Case> cases {
        {"keys only", {{}, {}}, tab, {}, 5, QStringLiteral("hold · BS×2 · Tab · let go")},
        // The restore waits for a pause in the typing.
        {"keys only, typed on", {{}, {}}, tab, QStringLiteral(" abc"), 5,
            QStringLiteral("hold · write \" abc\" · BS×6 · Tab · ^V · let go · restore \"mine\" text/html")},
        {"keys only, the focus moved", {{}, {}}, tab, {}, 6, QStringLiteral("hold · let go")},
        {"an empty result", {{}}, {}, {}, 5, QStringLiteral("hold · BS×2 · let go")},
        {"an empty result, typed on", {{}}, {}, QStringLiteral(" abc"), 5,
            QStringLiteral("hold · write \" abc\" · BS×6 · ^V · let go · restore \"mine\" text/html")},
        {"an empty result, the focus moved", {{}}, {}, {}, 6, QStringLiteral("hold · let go")},
        {"an empty result and its delimiter, the focus moved", {QStringLiteral(" ")}, {}, {}, 6,
            QStringLiteral("hold · let go"), 1},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    workspace.activate(RunningApplication {QStringLiteral("editor"), QStringLiteral("Editor"), 0, false, 5});
    for (const Case &c : cases) {
        log.clear();
        keys.focusedWindow = 5;
        echoOwnKeys();
        const std::optional<int> decision = inserter->noteDecision();
        for (const QChar typed : c.typedOn)
            tap().queueKey(typed == u' ' ? VirtualKeyCode::space : 0, typed == u' ' ? QString() : QString(typed));
        keys.focusedWindow = c.focusNow;
        const bool copies = c.focusNow != 5;
        EXPECT_EQ(insert({QStringLiteral(";e"), false, c.segments, c.keystrokes, {}, c.textAfter}), !copies) << c.name;
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(inserter->takeCopiedInstead(), copies ? std::optional(CopyReason::windowChanged) : std::nullopt)
            << c.name;
        EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard) << c.name;
        inserter->dropDecision(decision.value_or(0));
    }
}

// Arrow keys can fall short (a browser spends one on each soft line wrap):
// the caret goes back to its mark in one move through the field, short
// moves and long ones alike, but only where the field reads before its caret
// what was pasted. A field that does not show the paste yet, cannot be read
// or refuses the move gets the arrow keys.
TEST_F(TextInserterTest, CaretMovesGoThroughTheFieldWhereItReadsThePaste)
{
    struct Case
    {
        const char *name;
        QString pasted;
        int mark;
        std::optional<QString> fieldText;
        bool caretMoves;
        QList<int> expectedMoves;
        bool expectLeftKeys;
    };
    const QString longText(700, QLatin1Char('a'));
    const QString earlier = QStringLiteral("earlier ");
    const QList<Case> cases {
        {"600 back", longText, 100, longText, true, {100}, false},
        {"3 back", twentyCharacters, 17, earlier + twentyCharacters, true, {25}, false},
        {"3 back, the field refuses", twentyCharacters, 17, earlier + twentyCharacters, false, {25}, true},
        {"3 back, the paste not shown yet", twentyCharacters, 17, earlier, true, {}, true},
        {"3 back, the field unreadable", twentyCharacters, 17, std::nullopt, true, {}, true},
    };
    provider.focus(FakeAccessibilityProvider::textField());
    for (const Case &c : cases) {
        log.clear();
        provider.fieldText = c.fieldText;
        provider.caret = c.fieldText ? std::optional<int>(int(c.fieldText->size())) : std::nullopt;
        provider.caretMoves = c.caretMoves;
        provider.caretMoveRequests.clear();
        EXPECT_TRUE(insert({{}, false, {c.pasted}, {}, c.mark})) << c.name;
        EXPECT_EQ(provider.caretMoveRequests, c.expectedMoves) << c.name;
        EXPECT_EQ(log.line().contains(QStringLiteral("Left×%1").arg(c.pasted.size() - c.mark)), c.expectLeftKeys)
            << c.name << ": " << log.line().toStdString();
    }
}

// A terminal's screen shows what the program in it echoes, and a caret
// moved there is not the program's: the caret goes back by arrow keys, while
// the keys typed on are still held, whether the screen reads as the paste
// or, padded to its width, otherwise. A field of another application that
// sent no focus-lost event is not where the terminal in front types either.
TEST_F(TextInserterTest, InATerminalTheCaretGoesBackByArrowKeysWhileTheKeysAreHeld)
{
    struct Case
    {
        const char *name;
        qint64 fieldProcess;
        QString fieldText;
    };
    const QString pasted(700, QLatin1Char('a'));
    const QList<Case> cases {
        {"a field behind the terminal", 100, pasted},
        {"the terminal's screen, as the paste", 200, pasted},
        {"the terminal's screen, padded to its width", 200, pasted + QString(20, QLatin1Char(' '))},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.clock = [this] { return pacer->elapsed(); };
    hold.onReleased = [this] { log.append(QStringLiteral("let go")); };
    pacer->afterPause = [this](std::chrono::milliseconds now) { hold.timePasses(now); };
    provider.setRegisteredProcesses({100, 200});
    workspace.activate(RunningApplication {QStringLiteral("org.kde.konsole"), QStringLiteral("Konsole"), 200, true});
    for (const Case &c : cases) {
        log.clear();
        hold.ceilingsReached = 0;
        provider.focus(FakeAccessibilityProvider::textField(1, c.fieldProcess));
        provider.fieldText = c.fieldText;
        provider.caret = int(c.fieldText.size());
        provider.caretMoveRequests.clear();
        EXPECT_TRUE(insert({{}, false, {pasted}, {}, 100})) << c.name;
        EXPECT_TRUE(provider.caretMoveRequests.isEmpty()) << c.name;
        EXPECT_TRUE(log.line().contains(QStringLiteral("⇧Ins · Left×600 · let go")))
            << c.name << ": " << log.line().toStdString();
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
    }
}

// A starved application takes the paste after the fetch limit (a GTK 3
// editor handles keys while its read of the clipboard is under way): arrow
// keys sent before it has would put the caret back into what the field held
// before, and the paste there. They wait until it has taken the paste; one
// never taken leaves the caret where it is.
TEST_F(TextInserterTest, TheCaretGoesBackOnlyOverAPasteTheApplicationHasTaken)
{
    pasteboard.fetchesAtOnce = false;
    for (const bool takenLate : {true, false}) {
        log.clear();
        std::optional<std::chrono::milliseconds> pasteKeyAt;
        keys.onKeyDown = [&](SyntheticKey key) {
            if (key == SyntheticKey::v)
                pasteKeyAt = pacer->elapsed();
        };
        pacer->afterPause = [&, fetched = false](std::chrono::milliseconds now) mutable {
            if (!takenLate || !pasteKeyAt || now < *pasteKeyAt + 1500ms || std::exchange(fetched, true))
                return;
            pasteboard.fetch(Selection::clipboard);
            log.append(QStringLiteral("fetched"));
        };
        EXPECT_TRUE(insert({{}, false, {QStringLiteral("START middle END")}, {}, 6}));
        const QString line = log.line();
        if (takenLate)
            EXPECT_TRUE(line.contains(QStringLiteral("fetched · Left×10"))) << line.toStdString();
        else
            EXPECT_FALSE(line.contains(QStringLiteral("Left"))) << line.toStdString();
    }
}

TEST_F(TextInserterTest, AnotherProgramsCopyBetweenPiecesIsWhatComesBack)
{
    const PasteboardContent theirs = plainTextContent(QStringLiteral("theirs"));
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::tab)
            pasteboard.copyByAnotherProgram(Selection::clipboard, theirs);
    };
    EXPECT_TRUE(insert({{}, false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"A\" · ^V · Tab · write \"B\" · ^V · restore \"theirs\""));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), theirs);
}

const QString writtenSinceThePaste
    = QStringLiteral("the old clipboard is not put back: another program has written it since the paste");

// The log says why the user's clipboard does not come back.
TEST_F(TextInserterTest, ACopyAfterTheLastPasteStays)
{
    const PasteboardContent theirs = plainTextContent(QStringLiteral("theirs"));
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v)
            pasteboard.copyByAnotherProgram(Selection::clipboard, theirs);
    };
    const LogCapture captured;
    EXPECT_TRUE(insert({{}, false, {QStringLiteral("A")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"A\" · ^V"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), theirs);
    EXPECT_EQ(captured.messages(QStringLiteral("TextInserter")).filter(QStringLiteral("not put back")),
        QStringList {writtenSinceThePaste});
}

// As at once, so after a wait for a pause in the typing.
TEST_F(TextInserterTest, ACopyWhileTheRestoreWaitsForAPauseStays)
{
    const LogCapture captured;
    insertWhileTheUserTypesOn();
    const PasteboardContent theirs = plainTextContent(QStringLiteral("theirs"));
    pasteboard.copyByAnotherProgram(Selection::clipboard, theirs);
    EXPECT_TRUE(
        waitUntil([&] { return captured.messages(QStringLiteral("TextInserter")).contains(writtenSinceThePaste); }));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), theirs);
}

TEST_F(TextInserterTest, EmptyClipboardStaysEmpty)
{
    pasteboard.copyByAnotherProgram(Selection::clipboard, {});
    EXPECT_TRUE(insert({{}, false, {QStringLiteral("A")}, {}, {}}));
    EXPECT_TRUE(pasteboard.content(Selection::clipboard).isEmpty());
}

TEST_F(TextInserterTest, TerminalsGetShiftInsertAndBothSelections)
{
    pasteboard.copyByAnotherProgram(Selection::primary, plainTextContent(QStringLiteral("selected")));
    workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 0, true});
    EXPECT_TRUE(insert({QStringLiteral("ab"), false, {QStringLiteral("Hi")}, {}, {}}));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Hi\" · write primary \"Hi\" · BS×2 · ⇧Ins · restore \"mine\" text/html · restore "
                       "primary \"selected\""));
}

// The main thread is busy past the gate limit before the first step: the
// dropped step never runs, nothing is deleted or typed, and the expansion is
// not lost without a word: it is copied once the main thread is free, and
// the notice says why.
TEST_F(TextInserterTest, AMainThreadBusyBeforeTheFirstStepCopiesTheExpansion)
{
    makeInserter(&keys, 20ms);
    // The main thread is busy: nobody serves the hop.
    auto result = std::async(std::launch::async, [&] {
        return inserter->insertTextSegments({QStringLiteral(";x"), false, {QStringLiteral("Hi")}, {}, {}});
    });
    EXPECT_FALSE(result.get());
    EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::mainThreadBusy);
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) != usersClipboard; }));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi\""));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), plainTextContent(QStringLiteral("Hi")));
}

// The main thread stalls after our Backspaces, past the gate limit: the
// paste key still goes, or what the Backspaces deleted would be lost.
TEST_F(TextInserterTest, AMainThreadBusyAfterTheBackspacesStillGetsThePaste)
{
    makeInserter(&keys, 20ms);
    inserter->noteDecision();
    keys.onKeyDown = [once = false](SyntheticKey key) mutable {
        if (key == SyntheticKey::backspace && !std::exchange(once, true))
            QMetaObject::invokeMethod(qApp, [] { std::this_thread::sleep_for(scaledCeiling(100ms)); });
    };
    run([&] { return inserter->insertTextSegments({QStringLiteral(";x"), false, {QStringLiteral("Hi")}, {}, {}}); });
    EXPECT_TRUE(log.line().startsWith(QStringLiteral("write \"Hi\" · BS×2 · ^V"))) << log.line().toStdString();
}

// The main thread is busy from our last key until the run has ended, past
// the gate limit: the expansion has landed and counts as done, and the
// user's clipboard comes back once the main thread is free.
TEST_F(TextInserterTest, AMainThreadBusyAfterOurLastKeyStillGetsTheClipboardBack)
{
    makeInserter(&keys, 20ms);
    std::atomic_bool ended = false;
    keys.onKeyDown = [&ended, once = false](SyntheticKey key) mutable {
        if (key != SyntheticKey::v || std::exchange(once, true))
            return;
        QMetaObject::invokeMethod(qApp, [&ended] {
            const auto ceiling = std::chrono::steady_clock::now() + scaledCeiling(10s);
            while (!ended && std::chrono::steady_clock::now() < ceiling)
                std::this_thread::sleep_for(1ms);
        });
    };
    EXPECT_TRUE(run([&] {
        const bool inserted
            = inserter->insertTextSegments({QStringLiteral(";x"), false, {QStringLiteral("Hi")}, {}, {}});
        ended = true;
        return inserted;
    }));
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi\" · BS×2 · ^V · restore \"mine\" text/html"));
}

TEST_F(TextInserterTest, AHopThatStartedInTimeRunsToItsEnd)
{
    // The limit passes while the work runs, at a moment the test chooses
    // rather than one a busy machine may miss.
    std::stop_source limit;
    std::promise<void> callerBack;
    std::atomic_bool finished = false;
    bool finishedWhenBack = false;
    const bool ran = run([&] {
        const bool hopRan = runOnMainWithTimeout(
            [&] {
                limit.request_stop();
                EXPECT_EQ(callerBack.get_future().wait_for(scaledCeiling(200ms)), std::future_status::timeout)
                    << "the caller gave up on work that had started";
                finished = true;
            },
            1h, limit.get_token());
        finishedWhenBack = finished;
        callerBack.set_value();
        return hopRan;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(finishedWhenBack);
}

// The caller's impatience (letting the hold go, which waits for the
// display) runs while the work may not start; the main thread, coming by
// meanwhile, is not kept waiting for it: it goes on with its other work,
// and the hop's work runs afterwards all the same.
TEST_F(TextInserterTest, TheGateKeepsNoMainThreadWaitingWhileTheCallerIsImpatient)
{
    std::binary_semaphore impatient {0};
    std::atomic_bool otherWorkRan = false;
    std::atomic_bool otherWorkRanDuringImpatience = false;
    std::atomic_bool workRan = false;
    auto caller = std::async(std::launch::async, [&] {
        const auto due = std::chrono::steady_clock::now() + 10ms;
        return runOnMainWithTimeout([&] { workRan = true; }, scaledCeiling(10s), {},
            MainThreadImpatience {due, [&] {
                                      impatient.release();
                                      const auto ceiling = std::chrono::steady_clock::now() + scaledCeiling(2s);
                                      while (!otherWorkRan && std::chrono::steady_clock::now() < ceiling)
                                          std::this_thread::sleep_for(1ms);
                                      otherWorkRanDuringImpatience = bool(otherWorkRan);
                                  }});
    });
    // Busy until the caller grows impatient; then the hop's block comes
    // first in the queue, the other work after it.
    impatient.acquire();
    QMetaObject::invokeMethod(
        qApp, [&] { otherWorkRan = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return caller.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(caller.get());
    EXPECT_TRUE(workRan);
    EXPECT_TRUE(otherWorkRanDuringImpatience) << "the main thread waited for the caller's impatience";
}

TEST_F(TextInserterTest, KeysAreResolvedBeforeAnythingIsWritten)
{
    keys.missingKeys = {SyntheticKey::tab};
    EXPECT_FALSE(insert({QStringLiteral(";x"), false, {QStringLiteral("A"), {}}, {{1, Key::Tab}}, {}}));
    EXPECT_EQ(log.line(), QString());

    makeInserter(nullptr);
    EXPECT_FALSE(insert({QStringLiteral(";x"), false, {QStringLiteral("A")}, {}, {}}));
    EXPECT_EQ(log.line(), QString());
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

TEST_F(TextInserterTest, AFailedPasteKeyPutsTheClipboardBack)
{
    keys.failingKeys = {SyntheticKey::v};
    EXPECT_FALSE(insert({QStringLiteral(";x"), true, {QStringLiteral("He")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"He\" · BS×3 · restore \"mine\" text/html"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// A form asked for during the settle counts from when it was asked for, as
// a browser asks for one more some 70 ms after the text: the user's
// clipboard comes back when the settle ends, not 200 ms after the insertion
// next looked at the requests.
TEST_F(TextInserterTest, ARequestDuringTheSettleCountsFromWhenItCame)
{
    const auto read = [this] { pasteboard.fetch(Selection::clipboard); };
    requestAfterThePasteKey({{1, read}, {70, read}});
    EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("He")}, {}, {}}));
    EXPECT_EQ(requestsMade, 2);
    EXPECT_EQ(sinceThePasteKey(), 1 + 30 + 250) << "the fetch, the pause after it, the settle";
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// Requests for the pasted content, in ms after the paste key: each begins at
// `begin` and is answered at `answer` (never when -1), by the application
// the key went to unless a clipboard manager asks.
struct Read
{
    int begin;
    int answer;
    bool byClipboardManager = false;
};

struct FetchWaitCase
{
    const char *name;
    // Whether a clipboard manager reads every offer as it is made, before
    // the paste key.
    bool managerReadsEachOffer;
    QList<Read> reads;
    // What the user meets: the application's reads answered ("taken"), their
    // keys let go, their clipboard back.
    QString expectedLog;
    // Whether the application had finished by the limit.
    bool restoredByTheRun;
};

class FetchWaitTest : public TextInserterTest, public ::testing::WithParamInterface<FetchWaitCase>
{ };

// The clipboard is put back once the application the paste key went to has
// taken the content and then been quiet for 200 ms, never while one of its
// requests is being served; the insertion waits for that a second at most.
// The user's keys go as soon as the application has taken the content,
// ahead of the quiet time and the restore.
TEST_P(FetchWaitTest, TheClipboardStaysUntilTheApplicationIsQuiet)
{
    const FetchWaitCase &c = GetParam();
    workspace.activate(RunningApplication {QStringLiteral("editor"), QStringLiteral("Editor"), 0, false, 5});
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onReleased = [&] { log.append(QStringLiteral("keys go")); };
    pasteboard.fetchesAtOnce = false;
    pasteboard.managerFetchesEachOffer = c.managerReadsEachOffer;
    std::atomic<int> pasteKeyAt = -1;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v)
            pasteKeyAt = int(pacer->elapsed().count());
    };
    pacer->afterPause = [&](std::chrono::milliseconds elapsed) {
        if (pasteKeyAt < 0)
            return;
        const int sinceKey = int(elapsed.count()) - pasteKeyAt;
        for (const Read &read : c.reads) {
            if (read.byClipboardManager) {
                if (read.begin == sinceKey)
                    pasteboard.fetchByAnotherProgram(Selection::clipboard);
                continue;
            }
            if (read.begin == sinceKey)
                pasteboard.beginFetch(Selection::clipboard);
            if (read.answer == sinceKey) {
                pasteboard.answerFetch(Selection::clipboard);
                log.append(QStringLiteral("taken"));
            }
        }
    };
    EXPECT_TRUE(run([&] { return inserter->insertRichText({}, false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}); }));
    EXPECT_EQ(log.line(), c.expectedLog);
    EXPECT_FALSE(hold.isHeld) << "the keys held during the paste are let go";
    if (c.restoredByTheRun)
        return;
    // A paste still being taken at the limit keeps its content until the
    // application is done with it, and then the user's comes back.
    EXPECT_EQ(pasteboard.content(Selection::clipboard).value(0).format, u"text/rtf");
    const bool unanswered = std::any_of(
        c.reads.begin(), c.reads.end(), [](const Read &read) { return !read.byClipboardManager && read.answer < 0; });
    const bool readByTheApplication
        = std::any_of(c.reads.begin(), c.reads.end(), [](const Read &read) { return !read.byClipboardManager; });
    if (unanswered)
        pasteboard.answerFetch(Selection::clipboard);
    else if (!readByTheApplication)
        pasteboard.fetch(Selection::clipboard);
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
}

// An insertion that starts while an earlier paste waits for its fetch puts
// back what the user had, not the earlier expansion.
TEST_F(TextInserterTest, AnInsertionAfterAnUnfetchedPasteRestoresTheUsersClipboard)
{
    pasteboard.fetchesAtOnce = false;
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("first")}, {}, {}}));
    pasteboard.fetchesAtOnce = true;
    log.clear();
    EXPECT_TRUE(insert({QStringLiteral(";y"), false, {QStringLiteral("second")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"second\" · BS×2 · ^V · restore \"mine\" text/html"));
}

// An application that never asks for a paste, not even by the late limit,
// has nothing of the expansion from that paste on: the insertion stops, and
// what did not land stays on the clipboard, with the notice, in place of
// what the clipboard held before. Keys typed just before the paste key stay
// in the field, where they landed.
struct UntakenPasteCase
{
    const char *name;
    TextInsertion insertion;
    bool typedJustBeforeThePasteKey;
    QString expectedLog;
    QString keptOnTheClipboard;
};

class UntakenPasteTest : public TextInserterTest, public ::testing::WithParamInterface<UntakenPasteCase>
{ };

TEST_P(UntakenPasteTest, WhatDidNotLandStaysOnTheClipboard)
{
    const UntakenPasteCase &c = GetParam();
    if (c.typedJustBeforeThePasteKey)
        watchAndTypeJustBefore(SyntheticKey::v, QStringLiteral("z"));
    pasteboard.fetchesAtOnce = false;
    EXPECT_FALSE(insert(c.insertion));
    EXPECT_EQ(log.line(), c.expectedLog);
    EXPECT_EQ(pasteboard.content(Selection::clipboard), markedAsPaste(plainTextContent(c.keptOnTheClipboard)));
    EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::pasteNotTaken);
    EXPECT_EQ(inserter->pasteAwaitingFetch(), std::nullopt) << "nothing is left to put the clipboard back";
}

INSTANTIATE_TEST_SUITE_P(Insertions, UntakenPasteTest,
    ::testing::Values(
        // The piece would go again after the key; the field has only the key.
        UntakenPasteCase {"AKeyTypedBeforeThePasteKey",
            {QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}, true,
            QStringLiteral("write \"Hello\" · BS×2 · ^V"), QStringLiteral("Hello")},
        // The Tab went after the first piece; the second is never written
        // over it.
        UntakenPasteCase {"APieceBeforeAKey",
            {QStringLiteral(";x"), false, {QStringLiteral("He"), QStringLiteral("llo")}, {{2, Key::Tab}}, {}}, false,
            QStringLiteral("write \"He\" · BS×2 · ^V · Tab · write \"Hello\""), QStringLiteral("Hello")}),
    [](const auto &info) { return std::string(info.param.name); });

// An application that took a paste but still asks for it at the late limit
// has that piece, not what follows: the insertion stops, and the text that
// did not land goes on the clipboard in its place, with the notice. Another
// program's copy meanwhile is never written over; then nothing is told.
TEST_F(TextInserterTest, WhatFollowsAPasteStillBeingTakenGoesOnTheClipboard)
{
    const PasteboardContent othersCopy = plainTextContent(QStringLiteral("theirs"));
    for (const bool anotherProgramCopies : {false, true}) {
        SCOPED_TRACE(anotherProgramCopies ? "another program copies meanwhile" : "the clipboard stays ours");
        makeInserter(&keys);
        log.clear();
        pasteboard.fetchesAtOnce = false;
        keys.onKeyDown = [&, pasted = false](SyntheticKey key) mutable {
            if (key == SyntheticKey::v && !std::exchange(pasted, true)) {
                // Read, then asked for again and never answered.
                pasteboard.fetch(Selection::clipboard);
                pasteboard.beginFetch(Selection::clipboard);
            } else if (key == SyntheticKey::tab && anotherProgramCopies) {
                pasteboard.copyByAnotherProgram(Selection::clipboard, othersCopy);
            }
        };
        EXPECT_FALSE(insert(
            {QStringLiteral(";x"), false, {QStringLiteral("He"), QStringLiteral("llo"), QStringLiteral(" there")},
                {{2, Key::Tab}, {5, Key::Tab}}, {}}));
        if (anotherProgramCopies) {
            EXPECT_EQ(log.line(), QStringLiteral("write \"He\" · BS×2 · ^V · Tab"));
            EXPECT_EQ(pasteboard.content(Selection::clipboard), othersCopy);
            EXPECT_EQ(inserter->takeCopiedInstead(), std::nullopt);
        } else {
            EXPECT_EQ(log.line(), QStringLiteral("write \"He\" · BS×2 · ^V · Tab · write \"llo there\""));
            EXPECT_EQ(
                pasteboard.content(Selection::clipboard), markedAsPaste(plainTextContent(QStringLiteral("llo there"))));
            EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::pasteUnfinished);
            EXPECT_EQ(inserter->pasteAwaitingFetch(), std::nullopt) << "nothing is left to put the clipboard back";
        }
    }
}

const QString wroteAndPasted = QStringLiteral("write text/rtf \"Hi\" · ^V");
const QString restored = QStringLiteral(" · restore \"mine\" text/html");

INSTANTIATE_TEST_SUITE_P(Reads, FetchWaitTest,
    ::testing::Values(
        FetchWaitCase {"OneRead", false, {{10, 10}}, wroteAndPasted + " · taken · keys go" + restored, true},
        // Chromium asks for the HTML after the plain text.
        FetchWaitCase {"ALaterReadOfAnotherForm", false, {{10, 10}, {80, 80}},
            wroteAndPasted + " · taken · keys go · taken" + restored, true},
        FetchWaitCase {"AReadServedSlowly", false, {{10, 400}}, wroteAndPasted + " · taken · keys go" + restored, true},
        // Clipboard managers fetch every new offer at once; a busy
        // application fetches late.
        FetchWaitCase {"AClipboardManagersReadOnly", true, {{20, 20, true}}, wroteAndPasted + " · keys go", false},
        FetchWaitCase {"AClipboardManagerAndALateApplication", true, {{20, 20, true}, {300, 300}},
            wroteAndPasted + " · taken · keys go" + restored, true},
        FetchWaitCase {"NoRead", false, {}, wroteAndPasted + " · keys go", false},
        FetchWaitCase {
            "AReadServedAtTheLimit", false, {{10, 10}, {150, -1}}, wroteAndPasted + " · taken · keys go", false},
        FetchWaitCase {"ReadsUntilTheLimit", false,
            {{10, 10}, {160, 160}, {310, 310}, {460, 460}, {610, 610}, {760, 760}, {910, 910}},
            wroteAndPasted + " · taken · keys go · taken×6", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextInserterTest, RichTextAndImagesGoOutInTheirFormats)
{
    EXPECT_TRUE(run([&] {
        return inserter->insertRichText(
            QStringLiteral(";r"), false, {"{\\rtf1 Hi}", QStringLiteral("<b>Hi</b>"), QStringLiteral("Hi")});
    }));
    EXPECT_EQ(log.line(), QStringLiteral("write text/rtf text/html \"Hi\" · BS×2 · ^V · restore \"mine\" text/html"));

    log.clear();
    EXPECT_FALSE(run([&] { return inserter->insertImage(QStringLiteral(";i"), false, "not an image"); }));
    EXPECT_EQ(log.line(), QString());
}

TEST_F(TextInserterTest, TrailingCharactersAreDeletedAndPastedAfterTheExpansion)
{
    echoOwnKeys();
    inserter->noteDecision();
    tap().queueKey(0, QStringLiteral("a"));
    bool typedDuringBackspaces = false;
    keys.onKeyDown = [&, echo = keys.onKeyDown](SyntheticKey key) {
        echo(key);
        if (key == SyntheticKey::backspace && !std::exchange(typedDuringBackspaces, true)) {
            tap().queueKey(0, QStringLiteral("b"));
            tap().queueKey(VirtualKeyCode::space);
        }
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Helloa\" · BS×4 · write \"Helloab \" · BS×2 · ^V · restore \"mine\" text/html"));
}

TEST_F(TextInserterTest, TheKeyThatCompletesTheAbbreviationIsNoTrailingText)
{
    echoOwnKeys();
    monitor->setOnKeyPress([&](const QString &text) {
        if (text == QLatin1String("g"))
            inserter->noteDecision();
    });
    tap().pressKey(0, QStringLiteral("g"));
    tap().queueKey(0, QStringLiteral("!"));
    EXPECT_TRUE(insert({QStringLiteral(";sig"), false, {QStringLiteral("Jane")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Jane!\" · BS×5 · ^V · restore \"mine\" text/html"));
}

TEST_F(TextInserterTest, AReturnEndsTheTrailingText)
{
    echoOwnKeys();
    inserter->noteDecision();
    bool typed = false;
    keys.onKeyDown = [&, echo = keys.onKeyDown](SyntheticKey key) {
        echo(key);
        if (key == SyntheticKey::backspace && !std::exchange(typed, true)) {
            tap().queueKey(0, QStringLiteral("b"));
            tap().queueKey(VirtualKeyCode::returnKey);
            tap().queueKey(0, QStringLiteral("c"));
        }
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_EQ(
        log.line(), QStringLiteral("write \"Hello\" · BS×2 · write \"Hellob\" · BS · ^V · restore \"mine\" text/html"));
}

// A Return that reached a terminal before the insertion began has sent the
// line with the abbreviation in it: nothing is deleted or typed at the next
// prompt, and the expansion is copied. In other applications it has moved
// the caret past the abbreviation: the Backspaces would delete the line
// break and what the insertion never saw; it copies there too.
TEST_F(TextInserterTest, AReturnThatSentATerminalsLineLeavesItAsTyped)
{
    struct Case
    {
        const char *name;
        bool terminal;
        QString line;
    };
    const QList<Case> cases {
        {"xterm", true, QStringLiteral("write \"Hello\"")},
        {"an editor", false, QStringLiteral("write \"Hello\"")},
    };
    echoOwnKeys();
    for (const Case &typedIn : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        workspace.activate(RunningApplication {QStringLiteral("app"), QStringLiteral("App"), 0, typedIn.terminal});
        const std::optional<int> decision = inserter->noteDecision();
        tap().queueKey(VirtualKeyCode::returnKey);
        EXPECT_FALSE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}})) << typedIn.name;
        EXPECT_EQ(log.line(), typedIn.line) << typedIn.name;
        EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::keysUnaccounted) << typedIn.name;
        inserter->dropDecision(*decision);
    }
}

// "a" was typed before the content's paste key, "b" after it: both follow
// the text after the content, its last piece, pasted in the same run.
TEST_F(TextInserterTest, RichTextIsFollowedByTheKeysTypedOn)
{
    watchAndTypeAfter(SyntheticKey::v, QStringLiteral("b"));
    tap().queueKey(0, QStringLiteral("a"));
    EXPECT_TRUE(run([&] {
        return inserter->insertRichText(
            QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}, QStringLiteral(","));
    }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write text/rtf \"Hi\" · BS×3 · ^V · write \",a\" · write \",ab\" · BS · ^V · restore \"mine\" "
                       "text/html"));
}

TEST_F(TextInserterTest, KeysTypedAfterAKeystrokeStillFollowTheExpansion)
{
    watchAndTypeAfter(SyntheticKey::tab, QStringLiteral("c"));
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {}}));
    EXPECT_EQ(log.line(),
        QStringLiteral(
            "write \"A\" · BS×2 · ^V · Tab · write \"B\" · write \"Bc\" · BS · ^V · restore \"mine\" text/html"));
}

// "z" was typed after the last look and before the paste key, so it landed
// before the text: both are deleted and the text pasted again, "z" after it.
TEST_F(TextInserterTest, AKeyTypedJustBeforeThePasteKeyGoesAfterTheText)
{
    watchAndTypeJustBefore(SyntheticKey::v, QStringLiteral("z"));
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Hello\" · BS×2 · ^V · BS×6 · write \"Helloz\" · ^V · restore \"mine\" text/html"));
}

// "a", typed during the Backspaces, joined the text at the last look, so
// the text that goes again is one longer.
TEST_F(TextInserterTest, TheTextThatGoesAgainIncludesWhatTheLastLookAdded)
{
    watchAndTypeJustBefore(SyntheticKey::v, QStringLiteral("z"));
    keys.onKeyDown = [&, once = false, next = keys.onKeyDown](SyntheticKey key) mutable {
        if (key == SyntheticKey::backspace && !std::exchange(once, true))
            tap().queueKey(0, QStringLiteral("a"));
        next(key);
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Hello\" · BS×2 · write \"Helloa\" · BS · ^V · BS×7 · write \"Helloaz\" · ^V · restore "
                       "\"mine\" text/html"));
}

// A terminal pastes rich content as its plain text, so "z", which landed
// before it, goes after it like after a text.
TEST_F(TextInserterTest, InATerminalAKeyBeforeRichContentGoesAfterIt)
{
    workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 0, true});
    watchAndTypeJustBefore(SyntheticKey::insert, QStringLiteral("z"));
    EXPECT_TRUE(run([&] {
        return inserter->insertRichText(QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}, {});
    }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write text/rtf \"Hi\" · write primary text/rtf \"Hi\" · BS×2 · ⇧Ins · BS×3 · write text/rtf "
                       "\"Hi\" · write primary text/rtf \"Hi\" · ⇧Ins · write \"z\" · write primary \"z\" · ⇧Ins · "
                       "restore \"mine\" text/html · restore primary"));
}

// "a" landed before the content's paste key and stays there; "b", typed
// after it and held until the content was fetched, goes after the text
// that follows the content.
TEST_F(TextInserterTest, KeysTypedAfterTheContentsPasteKeyFollowIt)
{
    watchAndTypeJustBefore(SyntheticKey::v, QStringLiteral("a"));
    keys.onKeyDown = [&, once = false, before = keys.onKeyDown](SyntheticKey key) mutable {
        before(key);
        if (key == SyntheticKey::v && !std::exchange(once, true))
            tap().queueKey(0, QStringLiteral("b"));
    };
    EXPECT_TRUE(run([&] {
        return inserter->insertRichText(
            QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}, QStringLiteral(","));
    }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write text/rtf \"Hi\" · BS×2 · ^V · write \",\" · write \",b\" · BS · ^V · restore \"mine\" "
                       "text/html"));
}

// Chromium drops a paste of nothing but spaces after rich content: spaces
// typed on go as Space keys once the content is taken, and the keys held
// follow them. Nothing more is written, and the clipboard comes back once.
// Text after the content is pasted with the spaces, as before.
TEST_F(TextInserterTest, SpacesTypedOnAfterRichContentGoAsKeys)
{
    struct Case
    {
        const char *name;
        QString textAfter;
        int spacesTypedOn;
        QString line;
    };
    const QList<Case> cases {
        {"a space", {}, 1,
            QStringLiteral("hold · write text/rtf \"Hi\" · BS×3 · ^V · Space · let go · restore \"mine\" text/html")},
        {"two spaces", {}, 2,
            QStringLiteral("hold · write text/rtf \"Hi\" · BS×4 · ^V · Space×2 · let go · restore \"mine\" text/html")},
        {"text after the content", QStringLiteral(","), 1,
            QStringLiteral("hold · write text/rtf \"Hi\" · BS×3 · ^V · write \", \" · ^V · let go · restore \"mine\" "
                           "text/html")},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    echoOwnKeys();
    for (const Case &c : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        const std::optional<int> decision = inserter->noteDecision();
        for (int typed = 0; typed < c.spacesTypedOn; ++typed)
            tap().queueKey(VirtualKeyCode::space);
        EXPECT_TRUE(run([&] {
            return inserter->insertRichText(
                QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}, c.textAfter);
        })) << c.name;
        // The user was typing: the clipboard comes back once the typing pauses.
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        EXPECT_EQ(log.line(), c.line) << c.name;
        inserter->dropDecision(*decision);
    }
}

// Chromium pastes plain text into a paragraph that an earlier rich paste
// brought with the caret before the text's last spaces: in the field of a
// rich paste, a text's trailing spaces go as Space keys after its paste,
// also where the application never took it (the clipboard keeps the text
// without them). Another field of the same window, and a field that took
// plain text alone, get the text whole.
TEST_F(TextInserterTest, TrailingSpacesAfterARichPasteInTheSameFieldGoAsKeys)
{
    struct Case
    {
        const char *name;
        bool richBefore;
        quint64 field;
        bool taken;
        QString line;
    };
    const QList<Case> cases {
        {"after rich content", true, 5, true,
            QStringLiteral("write \"[1]\" · BS×4 · ^V · Space · restore \"mine\" text/html")},
        {"after rich content, the paste never taken", true, 5, false,
            QStringLiteral("write \"[1]\" · BS×4 · ^V · Space")},
        {"in another field of the window", true, 6, true,
            QStringLiteral("write \"[1] \" · BS×4 · ^V · restore \"mine\" text/html")},
        {"after plain text", false, 5, true, QStringLiteral("write \"[1] \" · BS×4 · ^V · restore \"mine\" text/html")},
    };
    const RunningApplication browser {QStringLiteral("browser"), QStringLiteral("Browser"), 0, false, 5};
    for (const Case &c : cases) {
        makeInserter(&keys);
        pasteboard.fetchesAtOnce = true;
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        workspace.activate(browser);
        provider.focus(FakeAccessibilityProvider::textField(5));
        EXPECT_TRUE(run([&] {
            return c.richBefore
                ? inserter->insertRichText(QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")}, {})
                : inserter->insertTextSegments({QStringLiteral(";p"), false, {QStringLiteral("Hi")}, {}, {}});
        })) << c.name;
        provider.focus(FakeAccessibilityProvider::textField(c.field));
        pasteboard.fetchesAtOnce = c.taken;
        log.clear();
        EXPECT_EQ(insert({QStringLiteral(";q1"), true, {QStringLiteral("[1] ")}, {}, {}}), c.taken) << c.name;
        EXPECT_EQ(log.line(), c.line) << c.name;
        if (!c.taken) {
            EXPECT_EQ(pasteboard.content(Selection::clipboard), markedAsPaste(plainTextContent(QStringLiteral("[1]"))));
            EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::pasteNotTaken) << c.name;
        }
    }
}

TEST_F(TextInserterTest, TheCaretGoesBackOverWhatWasTypedAfterThePaste)
{
    watchAndTypeAfter(SyntheticKey::v, QStringLiteral("z"));
    EXPECT_TRUE(insert({QStringLiteral(";c"), false, {QStringLiteral("ab")}, {}, 1}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"ab\" · BS×2 · ^V · Left×2 · restore \"mine\" text/html"));
}

// The first insertion is watched; right after its paste key (whose time is
// kept) the user types the keys, and "g" completes a second abbreviation,
// which waits behind it. Returns the first decision.
std::optional<int> TextInserterTest::typeAfterThePasteKey(const QStringList &typed, std::optional<int> &second)
{
    echoOwnKeys();
    monitor->setOnKeyPress([&](const QString &text) {
        if (text == QLatin1String("g"))
            second = inserter->noteDecision();
    });
    keys.onKeyDown = [&, typed, echo = keys.onKeyDown](SyntheticKey key) {
        echo(key);
        if (key != SyntheticKey::v || second)
            return;
        pasteKeyAt = int(pacer->elapsed().count());
        for (const QString &character : typed)
            tap().queueKey(0, character);
    };
    return inserter->noteDecision();
}

// The second abbreviation expands next, and the clipboard is put back once,
// after it.
TEST_F(TextInserterTest, AnAbbreviationCompletedMeanwhileTakesOverTheRestore)
{
    std::optional<int> second;
    const std::optional<int> first = typeAfterThePasteKey({";", "s", "i", "g", "h"}, second);
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    ASSERT_TRUE(second);
    inserter->dropDecision(*first);
    EXPECT_EQ(log.line(), QStringLiteral("write \"A\" · BS · ^V"));
    EXPECT_EQ(sinceThePasteKey(), int(PasteFetchWatch::quiet.count()))
        << "no settle: the application's quiet after its read is all the next write waits for";
    EXPECT_TRUE(insert({QStringLiteral(";sig"), false, {QStringLiteral("Jane")}, {}, {}}));
    inserter->dropDecision(*second);
    EXPECT_EQ(
        log.line(), QStringLiteral("write \"A\" · BS · ^V · write \"Janeh\" · BS×5 · ^V · restore \"mine\" text/html"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// The user typed on during the first insertion: its Backspaces deleted ";y"
// for its paste to put back, and the application never took that paste.
// The next abbreviation's keys are not where it would delete them: it types
// nothing and copies its expansion.
TEST_F(TextInserterTest, AfterAPasteNeverTakenTheNextAbbreviationTypesNothing)
{
    std::optional<int> second;
    insertWhileTheNextIsTyped(second);
    ASSERT_TRUE(second);
    log.clear();
    EXPECT_FALSE(insert({QStringLiteral(";y"), false, {QStringLiteral("B")}, {}, {}}));
    inserter->dropDecision(*second);
    EXPECT_EQ(log.line(), QStringLiteral("write \"B\"")) << "no key is sent";
    EXPECT_EQ(inserter->takeCopiedInstead(), CopyReason::keysUnaccounted);
}

// A busy application takes the paste after its insertion has ended: the
// next abbreviation waits for that, and then expands.
TEST_F(TextInserterTest, APasteTakenLateLetsTheNextAbbreviationExpand)
{
    std::optional<int> second;
    insertWhileTheNextIsTyped(second);
    ASSERT_TRUE(second);
    pacer->afterPause = [this, read = false](std::chrono::milliseconds elapsed) mutable {
        if (elapsed.count() >= 100 && !std::exchange(read, true))
            pasteboard.fetch(Selection::clipboard);
    };
    log.clear();
    EXPECT_TRUE(insert({QStringLiteral(";y"), false, {QStringLiteral("B")}, {}, {}}));
    inserter->dropDecision(*second);
    EXPECT_EQ(inserter->takeCopiedInstead(), std::nullopt);
    EXPECT_TRUE(log.line().startsWith(QStringLiteral("write \"B\" · BS×2 · ^V"))) << log.line().toStdString();
}

// A browser reads the text twice for each paste and, on a busy machine,
// pauses for longer than the quiet time between the two reads: once it has
// read a paste twice, the next paste stays on the clipboard until its
// second read.
TEST_F(TextInserterTest, AnApplicationThatReadsTwiceIsWaitedForTheSecondRead)
{
    const auto read = [this] { pasteboard.fetch(Selection::clipboard); };
    requestAfterThePasteKey({{10, read}, {50, read}});
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("A")}, {}, {}}));
    requestAfterThePasteKey({{10, read}, {400, read}});
    EXPECT_TRUE(insert({QStringLiteral(";y"), false, {QStringLiteral("B")}, {}, {}}));
    EXPECT_EQ(requestsMade, 2);
    EXPECT_EQ(sinceThePasteKey(), 400 + int(PasteFetchWatch::quiet.count()));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// "a" and "b", typed after the first paste key, each complete an
// abbreviation: both wait in line and take over in turn, each with what was
// typed after it, and the clipboard comes back once, after the last.
TEST_F(TextInserterTest, AbbreviationsCompletedMeanwhileWaitInLine)
{
    echoOwnKeys();
    std::optional<int> second;
    std::optional<int> third;
    monitor->setOnKeyPress([&](const QString &text) {
        if (text == u"a")
            second = inserter->noteDecision();
        if (text == u"b")
            third = inserter->noteDecision();
    });
    keys.onKeyDown = [&, echo = keys.onKeyDown](SyntheticKey key) {
        echo(key);
        if (key != SyntheticKey::v || second)
            return;
        for (const char *character : {"a", "b", "c"})
            tap().queueKey(0, QString::fromLatin1(character));
    };
    const std::optional<int> first = inserter->noteDecision();
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    inserter->dropDecision(*first);
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(insert({QStringLiteral("a"), false, {QStringLiteral("B")}, {}, {}}));
    inserter->dropDecision(*second);
    EXPECT_TRUE(insert({QStringLiteral("b"), false, {QStringLiteral("C")}, {}, {}}));
    inserter->dropDecision(*third);
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"A\" · BS · ^V · write \"Bbc\" · BS×3 · ^V · write \"Cc\" · BS×2 · ^V · restore "
                       "\"mine\" text/html"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// A user typing when the keyboards were held may be completing the next
// abbreviation: the clipboard comes back once the typing pauses, and an
// insertion that starts before takes it over, so that the two restore once.
TEST_F(TextInserterTest, WhileTheUserTypesOnTheRestoreWaitsForAPause)
{
    insertWhileTheUserTypesOn();
    EXPECT_NE(pasteboard.content(Selection::clipboard), usersClipboard) << "back while the user types";
    const std::optional<int> second = inserter->noteDecision();
    EXPECT_TRUE(insert({QStringLiteral(";y"), true, {QStringLiteral("B")}, {}, {}}));
    inserter->dropDecision(*second);
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
    EXPECT_EQ(
        log.line(), QStringLiteral("write \"Aa\" · BS×4 · ^V · write \"B\" · BS×3 · ^V · restore \"mine\" text/html"));
}

// The user typed on into the hold and then stopped: once the application
// has finished with the paste, that pause has come, and the clipboard comes
// back as the insertion ends, not a pause after it.
TEST_F(TextInserterTest, ATypingPauseThatHasComeIsNotWaitedForAgain)
{
    hold.answer = UserKeyboardHold::Taken::held;
    echoOwnKeys();
    const std::optional<int> decision = inserter->noteDecision();
    tap().queueKey(0, QStringLiteral("a"));
    // An application slow to finish with the paste.
    hold.onReleased = [] { std::this_thread::sleep_for(SelectionRestore::typingPause); };
    EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("A")}, {}, {}}));
    inserter->dropDecision(*decision);
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard) << "waited for a pause that had come";
}

// The second insertion took over a restore that waited for a pause in the
// typing, and handed it over in turn to a third abbreviation completed
// meanwhile: the pause once awaited for the first puts nothing back ahead of
// the third; the clipboard comes back once, after the last.
TEST_F(TextInserterTest, ARestoreTakenOverWaitsForNoPauseAwaitedBefore)
{
    insertWhileTheUserTypesOn();
    std::optional<int> third;
    const std::optional<int> second = typeAfterThePasteKey({";", "g"}, third);
    EXPECT_TRUE(insert({QStringLiteral(";y"), true, {QStringLiteral("B")}, {}, {}}));
    inserter->dropDecision(*second);
    ASSERT_TRUE(third);
    EXPECT_FALSE(waitUntil([&] { return log.line().contains(QStringLiteral("restore")); },
        SelectionRestore::longestRestoreDelay + SelectionRestore::typingPause))
        << log.line().toStdString();
    EXPECT_TRUE(insert({QStringLiteral(";g"), false, {QStringLiteral("C")}, {}, {}}));
    inserter->dropDecision(*third);
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Aa\" · BS×4 · ^V · write \"B\" · BS×3 · ^V · write \"C\" · BS×2 · ^V · restore "
                       "\"mine\" text/html"));
}

TEST_F(TextInserterTest, WhatTheNextExpansionDoesNotTakeIsPutBack)
{
    std::optional<int> second;
    const std::optional<int> first = typeAfterThePasteKey({"g"}, second);
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    inserter->dropDecision(*first);
    ASSERT_TRUE(second);
    // The second expansion is cancelled (its fill-in panel, say).
    inserter->dropDecision(*second);
    EXPECT_EQ(log.line(), QStringLiteral("write \"A\" · BS · ^V · restore \"mine\" text/html"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// The fill-in panel received the last key typed before its first other
// key; the two before reached the application.
TEST_F(TextInserterTest, KeysTypedBeforeThePanelHadTheKeyboardFollowTheExpansion)
{
    const std::optional<int> decision = inserter->noteDecision();
    ASSERT_TRUE(decision);
    for (const char *typed : {"a", "b", "c"})
        tap().queueKey(0, QString::fromLatin1(typed));
    tap().queueKey(VirtualKeyCode::tab);
    tap().queueKey(0, QStringLiteral("d"));
    const TextInserter::PanelWait wait
        = inserter->takeTypedBeforePanel(*decision, {QStringLiteral("c"), QString(), QStringLiteral("d")});
    EXPECT_EQ(wait.typedBefore, QStringLiteral("ab"));
    inserter->noteDecisionAfterPanel(wait);
    EXPECT_TRUE(insert({QStringLiteral(";f"), false, {QStringLiteral("Hi Ann")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi Annab\" · BS×4 · ^V · restore \"mine\" text/html"));
}

// Nothing is held while the snippet is evaluated: what the user typed
// meanwhile reached the application and is deleted and pasted again. From
// the first write on, the keys wait until the application has taken the
// last piece, ahead of the settle and the restore, and are nobody's
// trailing text. The user was typing: the clipboard comes back once the
// typing pauses, after the keys held meanwhile are let go.
TEST_F(TextInserterTest, KeysAreHeldFromTheFirstWriteUntilTheLastPieceIsTaken)
{
    hold.answer = UserKeyboardHold::Taken::held;
    echoOwnKeys();
    inserter->noteDecision();
    tap().queueKey(0, QStringLiteral("a"));
    EXPECT_EQ(hold.takeCount, 0) << "held during the evaluation";
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] {
        log.append(QStringLiteral("let go"));
        tap().queueKey(0, QStringLiteral("b"));
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), true, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
    EXPECT_EQ(log.line(), QStringLiteral("hold · write \"Helloa\" · BS×4 · ^V · let go · restore \"mine\" text/html"));
    EXPECT_FALSE(hold.isHeld);
    EXPECT_EQ(keys.unwaitedChords, 1) << "no key of the user's can fall into the chord while held";
}

// Keys of ours after the last piece (a keystroke, the caret's way back to
// its mark) go out before the user's: the hold lasts until our last key,
// and the restore goes on without it.
struct HoldEndCase
{
    const char *name;
    QStringList segments;
    QList<KeystrokeAction> keystrokes;
    std::optional<qsizetype> cursorPosition;
    QString expectedLog;
};

class HoldEndTest : public TextInserterTest, public ::testing::WithParamInterface<HoldEndCase>
{ };

TEST_P(HoldEndTest, TheHoldEndsAfterOurLastKey)
{
    const HoldEndCase &c = GetParam();
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, c.segments, c.keystrokes, c.cursorPosition}));
    EXPECT_EQ(log.line(), c.expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldEndTest,
    ::testing::Values(
        HoldEndCase {"KeyAfterTheLastPiece", {QStringLiteral("Hi"), {}}, {{2, Key::Enter}}, {},
            QStringLiteral("hold · write \"Hi\" · BS×2 · ^V · Return · let go · restore \"mine\" text/html")},
        HoldEndCase {"CaretBackToItsMark", {QStringLiteral("abc")}, {}, 1,
            QStringLiteral("hold · write \"abc\" · BS×2 · ^V · Left×2 · let go · restore \"mine\" text/html")},
        HoldEndCase {"KeyBetweenPieces", {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {},
            QStringLiteral(
                "hold · write \"A\" · BS×2 · ^V · Tab · write \"B\" · ^V · let go · restore \"mine\" text/html")}),
    [](const auto &info) { return std::string(info.param.name); });

// An owner of the clipboard that does not answer keeps nobody waiting: the
// snippet lands, and what the owner held, never read, is not put back.
TEST_F(TextInserterTest, AnOwnerThatDoesNotAnswerIsNotWaitedForNorRestored)
{
    pasteboard.ownerAnswers = false;
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hello\" · BS×2 · ^V"));
}

// An owner of the clipboard that takes its time to send what it holds keeps
// neither the insertion's end nor the insertion expanding next waiting for
// it: what it held goes back once it has come, after the insertion that
// took its restore over.
TEST_F(TextInserterTest, ASlowOwnerKeepsNoInsertionWaitingAndGetsItsCopyBackOnceSent)
{
    pasteboard.ownerIsSlow = true;
    for (const QString &snippet : {QStringLiteral("first"), QStringLiteral("second")}) {
        auto insertion = std::async(std::launch::async, [&] {
            return inserter->insertTextSegments({QStringLiteral(";x"), false, {snippet}, {}, {}});
        });
        const bool ended = waitUntil([&] { return insertion.wait_for(0s) == std::future_status::ready; }, 30s);
        // An insertion that waits for the owner goes on once it has sent.
        if (!ended)
            pasteboard.sendHeldReads();
        EXPECT_TRUE(ended) << "the insertion of \"" << snippet.toStdString() << "\" waited for the owner";
        EXPECT_TRUE(insertion.get());
    }
    EXPECT_EQ(log.line(), QStringLiteral("write \"first\" · BS×2 · ^V · write \"second\" · BS×2 · ^V"));
    pasteboard.sendHeldReads();
    EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"first\" · BS×2 · ^V · write \"second\" · BS×2 · ^V · restore \"mine\" text/html"));
}

// A key typed since the abbreviation that did more than add text (a
// Return, an arrow, a Backspace, Delete, Home or End, a chord) reached the
// application before the keyboards were held, however soon the insertion
// starts: Backspaces would delete what the insertion never saw typed. It
// copies instead, deleting nothing.
TEST_F(TextInserterTest, AKeyTypedMeanwhileThatDidMoreThanAddTextMeansACopy)
{
    struct Case
    {
        const char *name;
        QList<quint16> specialKeysTyped;
        KeyModifiers modifiers;
        QString expectedLog;
    };
    const QString copied = QStringLiteral("write \"Hello\"");
    const QList<Case> cases {
        {"text only", {}, {}, QStringLiteral("write \"Helloab\" · BS×4 · ^V · restore \"mine\" text/html")},
        {"a Return", {VirtualKeyCode::returnKey}, {}, copied},
        {"an arrow", {VirtualKeyCode::arrowLeft}, {}, copied},
        {"a Backspace", {VirtualKeyCode::backspace}, {}, copied},
        {"a Delete", {VirtualKeyCode::forwardDelete}, {}, copied},
        // Home and End type nothing and have no code of their own here.
        {"Home", {VirtualKeyCode::none}, {}, copied},
        {"a chord", {0}, KeyModifier::Control, copied},
    };
    for (const Case &c : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        echoOwnKeys();
        const std::optional<int> decision = inserter->noteDecision();
        tap().queueKey(0, QStringLiteral("a"));
        tap().queueKey(0, QStringLiteral("b"));
        for (const quint16 key : c.specialKeysTyped)
            tap().queueKey(key, QString(), c.modifiers);
        const bool copies = c.expectedLog == copied;
        EXPECT_EQ(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}}), !copies) << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(inserter->takeCopiedInstead(), copies ? std::optional(CopyReason::keysUnaccounted) : std::nullopt)
            << c.name;
        inserter->dropDecision(decision.value_or(0));
    }
}

// The keys of ours that the monitor reports are no edit of the user's; while
// expansion is paused it reports none, and none of an insertion's keys is
// still owed afterwards: the user's keys after it are theirs.
TEST_F(TextInserterTest, NoKeyOfAnInsertionOutlivesItPausedOrNot)
{
    using Special = KeyboardMonitor::SpecialKey;
    QList<Special> usersKeys;
    monitor->setOnSpecialKey([&](Special key) {
        if (!inserter->takeOwnKey(key))
            usersKeys.append(key);
    });
    echoOwnKeys();
    for (const bool paused : {false, true}) {
        usersKeys.clear();
        if (paused)
            monitor->stopMonitoring();
        EXPECT_TRUE(run([&] { return inserter->paste(plainTextContent(QStringLiteral("Hi"))); }));
        EXPECT_TRUE(
            insert({QStringLiteral(";k"), true, {QStringLiteral("He"), QStringLiteral("llo")}, {{2, Key::Tab}}, {}}));
        monitor->startMonitoring();
        EXPECT_TRUE(usersKeys.isEmpty()) << "paused: " << paused;
        // Ctrl+A, Backspace, Tab.
        tap().pressKey(0, QString(), KeyModifier::Control);
        tap().pressKey(VirtualKeyCode::backspace);
        tap().pressKey(VirtualKeyCode::tab);
        EXPECT_EQ(usersKeys, (QList<Special> {Special::escape, Special::backspace, Special::tab}))
            << "paused: " << paused;
    }
}

// The keys typed on land at the caret mark, in order: "x" reached the
// application before the keyboards were held and is pasted there, and the
// keys held meanwhile are let go once the caret is back there. The hold
// has a ceiling of its own, as the real one: the caret move 403 characters
// back would outlast it at the usual pace, and the run, not the ceiling,
// decides where the held keys land. A busy application takes the paste
// late: the caret still goes back before the hold ends, through the field
// where one is known, in what is left of the hold. Where it takes it so
// late that the hold has no time left for the move, or the field answers
// too slowly for what is left, the hold ends first, and the caret goes back
// over the key it let go ("y"), at once. A move the field does not answer
// in time may still be carried out: no arrow keys follow it, and the keys
// held wait until the field reads its caret at the mark. A fetch that
// comes later than the hold can wait for, or not within the fetch limit,
// finds the hold ended by the run while it waited.
TEST_F(TextInserterTest, KeysTypedOnLandAtTheCaretMark)
{
    const QString farTail = QString(400, QLatin1Char('-')) + QStringLiteral("END");
    struct Field
    {
        // How long it takes to answer each read, and the move, and to
        // carry the move out after its answer.
        std::chrono::milliseconds readsAfter;
        std::chrono::milliseconds movesAfter;
        std::chrono::milliseconds carriesOutAfter {0};
    };
    struct Case
    {
        const char *name;
        QString afterMark;
        // From the paste key to the application's fetch, when the field
        // (if one is known) shows the paste.
        std::chrono::milliseconds fetchedAfter;
        // What the keys held type when let go.
        QString held;
        std::optional<Field> field;
        // The log from the paste key on, and the moves asked of the field.
        QString expectedEnd;
        QList<int> expectedMoves;
    };
    const Field quick {2ms, 2ms};
    const QList<Case> cases {
        {"near", QStringLiteral("abc"), 0ms, {}, {}, QStringLiteral("Left×3 · let go"), {}},
        {"400 back", farTail, 0ms, {}, {}, QStringLiteral("Left×403 · let go"), {}},
        {"400 back, fetched late", farTail, 400ms, {}, {}, QStringLiteral("Left×403 · let go"), {}},
        {"400 back, fetched near the ceiling", farTail, 850ms, QStringLiteral("y"), {},
            QStringLiteral("let go · Left×404"), {}},
        {"400 back, fetched after the hold's end", farTail, 950ms, QStringLiteral("y"), {},
            QStringLiteral("let go · Left×404"), {}},
        {"400 back, fetched after the fetch limit", farTail, 1100ms, QStringLiteral("y"), {},
            QStringLiteral("let go · Left×404"), {}},
        {"400 back, fetched at 700 ms, a quick field", farTail, 700ms, QStringLiteral("y"), quick,
            QStringLiteral("let go"), {6}},
        {"400 back, fetched at 800 ms, a quick field", farTail, 800ms, QStringLiteral("y"), quick,
            QStringLiteral("let go"), {6}},
        {"400 back, fetched at 800 ms, a slow field", farTail, 800ms, QStringLiteral("y"), Field {40ms, 40ms},
            QStringLiteral("let go · Left×404"), {}},
        {"400 back, fetched at 800 ms, the move unanswered", farTail, 800ms, QStringLiteral("y"), Field {2ms, 80ms},
            QStringLiteral("let go"), {6}},
        {"400 back, fetched at 700 ms, the move carried out after its answer", farTail, 700ms, QStringLiteral("y"),
            Field {2ms, 2ms, 40ms}, QStringLiteral("let go"), {6}},
        {"400 back, fetched at 700 ms, the move unanswered and carried out later", farTail, 700ms, QStringLiteral("y"),
            Field {2ms, 80ms, 40ms}, QStringLiteral("let go"), {6}},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.clock = [this] { return pacer->elapsed(); };
    QString held;
    std::optional<int> caretWhenLetGo;
    hold.onReleased = [&] {
        log.append(QStringLiteral("let go"));
        caretWhenLetGo = provider.caret;
        if (!held.isEmpty())
            tap().queueKey(0, std::exchange(held, {}));
    };
    provider.clock = [this] { return pacer->elapsed(); };
    provider.timePasses = [this](std::chrono::milliseconds span) { pacer->pause(span); };
    provider.callLimit = 50ms;
    echoOwnKeys();
    const auto echo = keys.onKeyDown;
    std::optional<std::chrono::milliseconds> pasteKeyAt;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v)
            pasteKeyAt = pacer->elapsed();
        echo(key);
    };
    for (const Case &c : cases) {
        log.clear();
        hold.ceilingsReached = 0;
        const QString pasted = QStringLiteral("STARTx") + c.afterMark;
        provider.focus(c.field ? std::optional(FakeAccessibilityProvider::textField()) : std::nullopt);
        provider.readsAfter = c.field ? c.field->readsAfter : 0ms;
        provider.movesAfter = c.field ? c.field->movesAfter : 0ms;
        provider.carriesMovesOutAfter = c.field ? c.field->carriesOutAfter : 0ms;
        caretWhenLetGo.reset();
        provider.fieldText = c.fetchedAfter == 0ms ? pasted : QString();
        provider.caret = int(provider.fieldText->size());
        provider.caretMoveRequests.clear();
        pasteboard.fetchesAtOnce = c.fetchedAfter == 0ms;
        pasteKeyAt.reset();
        held = c.held;
        pacer->afterPause = [&, fetchedAfter = c.fetchedAfter](std::chrono::milliseconds now) {
            if (pasteKeyAt && now >= *pasteKeyAt + fetchedAfter && !pasteboard.fetchesAtOnce) {
                pasteboard.fetch(Selection::clipboard);
                pasteboard.fetchesAtOnce = true;
                provider.fieldText = pasted;
                provider.caret = int(pasted.size());
            }
            hold.timePasses(now);
        };
        const std::optional<int> decision = inserter->noteDecision();
        tap().queueKey(0, QStringLiteral("x"));
        EXPECT_TRUE(insert({QStringLiteral(";cq"), false, {QStringLiteral("START") + c.afterMark}, {}, 5})) << c.name;
        // The user was typing: the clipboard comes back once the typing pauses.
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }));
        EXPECT_EQ(log.line(),
            QStringLiteral("write \"%1\" · BS×4 · ^V · %2 · restore \"mine\" text/html").arg(pasted, c.expectedEnd))
            << c.name;
        EXPECT_EQ(provider.caretMoveRequests, c.expectedMoves) << c.name;
        // The keys held land at the mark.
        if (!c.expectedMoves.isEmpty()) {
            EXPECT_EQ(caretWhenLetGo, 6) << c.name;
        }
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
        inserter->dropDecision(*decision);
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
    }
}

// A browser on a busy machine takes the paste late and shows it a moment
// after: the caret goes back through the field as soon as the field shows
// it, while the keys are still held, not after a settle that leaves the
// hold too little time for the move (Left keys fall short in a browser).
// Chromium may leave its caret at the start of the paste's last wrapped
// line: the text after the mark still ends after the caret. The same text
// right after the caret before the paste shows is what was there before.
// A browser just started may show the paste only after the settle: the
// field is still looked at while the hold leaves time for the move.
// Chromium may place its caret anew at the last wrapped line's start once
// the move went: the caret goes back again, and the keys held go at the
// mark; not where the user's click placed it, where the keys held follow
// the click. A browser's reading of the field may not be up to date yet: an
// earlier paste of the same text, with other text at its mark, is no place
// to move to.
TEST_F(TextInserterTest, TheCaretGoesBackThroughTheFieldOnceItShowsALatePaste)
{
    const QString tail = QString(400, QLatin1Char('-')) + QStringLiteral("END");
    const QString pasted = QStringLiteral("START") + tail;
    struct Case
    {
        const char *name;
        // From the paste key to the application's fetch, and from the fetch
        // until the field shows the paste.
        std::chrono::milliseconds fetchedAfter;
        std::chrono::milliseconds shownAfter;
        // How far before the paste's end the field leaves its caret.
        int caretBeforeTheEnd = 0;
        // What the field holds after its caret from the start.
        QString after = {};
        // How far before the paste's end the field places its caret anew,
        // 20 ms after the first move, which it would carry out after 40 ms.
        std::optional<int> caretAnewBeforeTheEnd = {};
        // What the field reads, its caret at the end, until it shows the
        // paste.
        QString readBefore = {};
        // The user's click placed the caret anew.
        bool byAClick = false;
    };
    const QList<Case> cases {
        {"taken at once", 0ms, 0ms},
        {"taken late", 430ms, 0ms},
        {"taken late, shown later", 430ms, 60ms},
        {"taken late, shown after the settle", 340ms, 300ms},
        {"the caret left at the last line's start", 0ms, 40ms, 14},
        {"the text after the mark already after the caret", 0ms, 40ms, 0, tail},
        {"the caret placed anew after the move", 0ms, 40ms, 0, {}, 14},
        {"an earlier paste read until it shows", 0ms, 40ms, 0, {}, {}, QStringLiteral("START abc") + tail},
        {"the caret placed anew by the user's click", 0ms, 40ms, 0, {}, 14, {}, true},
    };
    holdKeysTypedIntoATextField();
    std::optional<int> caretWhenLetGo;
    hold.onReleased = [&] {
        log.append(QStringLiteral("let go"));
        caretWhenLetGo = provider.caret;
    };
    provider.clock = [this] { return pacer->elapsed(); };
    provider.timePasses = [this](std::chrono::milliseconds span) { pacer->pause(span); };
    for (const Case &c : cases) {
        log.clear();
        hold.ceilingsReached = 0;
        provider.fieldText = c.readBefore + c.after;
        provider.caret = int(c.readBefore.size());
        provider.caretMoveRequests.clear();
        provider.carriesMovesOutAfter = c.caretAnewBeforeTheEnd ? 40ms : 0ms;
        pasteboard.fetchesAtOnce = false;
        lastPasteKeyAt.reset();
        caretWhenLetGo.reset();
        bool shown = false;
        std::optional<std::chrono::milliseconds> firstMoveAt;
        pacer->afterPause = [&](std::chrono::milliseconds now) {
            if (c.caretAnewBeforeTheEnd && !provider.caretMoveRequests.isEmpty() && !firstMoveAt)
                firstMoveAt = now;
            if (firstMoveAt && now >= *firstMoveAt + 20ms && provider.caretMoveRequests.size() == 1
                && provider.caret != int(pasted.size()) - *c.caretAnewBeforeTheEnd) {
                provider.placeCaret(int(pasted.size()) - *c.caretAnewBeforeTheEnd);
                if (c.byAClick)
                    QMetaObject::invokeMethod(
                        qApp, [this] { clicks.click(); }, Qt::QueuedConnection);
            }
            if (lastPasteKeyAt && now >= *lastPasteKeyAt + c.fetchedAfter && !pasteboard.fetchesAtOnce) {
                pasteboard.fetch(Selection::clipboard);
                pasteboard.fetchesAtOnce = true;
            }
            if (lastPasteKeyAt && now >= *lastPasteKeyAt + c.fetchedAfter + c.shownAfter && !shown) {
                shown = true;
                provider.fieldText = pasted + c.after;
                provider.caret = int(pasted.size()) - c.caretBeforeTheEnd;
            }
            hold.timePasses(now);
        };
        const std::optional<int> decision = inserter->noteDecision();
        EXPECT_TRUE(insert({QStringLiteral(";cq"), false, {pasted}, {}, 5})) << c.name;
        inserter->dropDecision(*decision);
        // Once more where the field placed its caret anew.
        EXPECT_EQ(provider.caretMoveRequests, QList<int>(c.caretAnewBeforeTheEnd && !c.byAClick ? 2 : 1, 5)) << c.name;
        EXPECT_EQ(caretWhenLetGo, c.byAClick ? int(pasted.size()) - *c.caretAnewBeforeTheEnd : 5) << c.name;
        EXPECT_EQ(log.line(), QStringLiteral("write \"%1\" · BS×3 · ^V · let go · restore \"mine\" text/html").arg(pasted))
            << c.name;
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
    }
}

// GTK 4 reads a paste asynchronously and handles keys meanwhile: it shows
// the paste some 300 ms after its read, and keys let go at the read land
// before the paste. The keys held go once the field shows it; a field that
// never shows it gets them before the hold's ceiling. While it inserts the
// paste, the field may not answer a look, from before the paste key on when
// it is still busy with the Backspaces: a field that answered the insertion
// before is waited for, one never seen answering is not; so is a window
// just come forward whose focus is still looked for. Rich content shows as
// the plain text it renders to.
TEST_F(TextInserterTest, TheKeysHeldGoOnceTheFieldShowsThePaste)
{
    struct Case
    {
        const char *name;
        std::optional<std::chrono::milliseconds> shownAfterThePasteKey;
        // From the paste key on, the field answers no look for this long.
        std::chrono::milliseconds busyAfterThePasteKey;
        bool rich;
        // Typed before the hold: it follows the content as a Space key.
        bool spaceTypedOn;
        QString expectedLog;
        // The field answers no look from the first Backspace on.
        bool busyFromTheBackspaces = false;
        // An insertion into the same field, which it answered, went before.
        bool answeredAnInsertionBefore = false;
        // The application's window just came forward: from the paste key
        // until the field shows the paste, its focus is looked for.
        bool focusSearched = false;
    };
    const QList<Case> cases {
        {"shown late", 300ms, 0ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · shown · let go · restore \"mine\" text/html")},
        {"never shown", std::nullopt, 0ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · let go · restore \"mine\" text/html")},
        {"busy, then shown late", 300ms, 150ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · shown · let go · restore \"mine\" text/html")},
        {"never answers again", std::nullopt, 2000ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · let go · restore \"mine\" text/html")},
        {"rich content shown late", 300ms, 0ms, true, false,
            QStringLiteral(
                "write text/rtf text/html \"Hello\" · BS×2 · ^V · shown · let go · restore \"mine\" text/html")},
        {"rich content shown late, a space typed on", 300ms, 0ms, true, true,
            QStringLiteral("write text/rtf text/html \"Hello\" · BS×3 · ^V · shown · Space · let go · restore \"mine\" "
                           "text/html")},
        {"busy from the Backspaces, answered before", 300ms, 150ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · shown · let go · restore \"mine\" text/html"), true, true},
        {"busy from the Backspaces, never seen answering", 300ms, 150ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · let go · shown · restore \"mine\" text/html"), true, false},
        {"a new window's focus looked for until shown", 300ms, 0ms, false, false,
            QStringLiteral("write \"Hello\" · BS×2 · ^V · shown · let go · restore \"mine\" text/html"), false, false,
            true},
    };
    echoOwnKeys();
    const std::function<void(SyntheticKey)> echoOwnKey = keys.onKeyDown;
    holdKeysTypedIntoATextField();
    const std::function<void(SyntheticKey)> noteThePasteKey = keys.onKeyDown;
    constexpr qint64 editorProcess = 100;
    quint64 field = 10;
    provider.setRegisteredProcesses({editorProcess});
    workspace.activate(RunningApplication {QStringLiteral("editor"), QStringLiteral("Editor"), editorProcess});
    for (const Case &c : cases) {
        // A field of its own: no row's looks count for another.
        const AccessibleElement typedInto = FakeAccessibilityProvider::textField(++field, editorProcess);
        provider.focus(typedInto);
        provider.fieldText = QStringLiteral("Dear ");
        provider.caret = 5;
        if (c.answeredAnInsertionBefore) {
            hold.onReleased = {};
            pacer->afterPause = {};
            keys.onKeyDown = [&](SyntheticKey key) {
                if (key == SyntheticKey::v) {
                    provider.fieldText = QStringLiteral("Dear Hi");
                    provider.caret = 7;
                }
            };
            ASSERT_TRUE(run([&] {
                return inserter->insertTextSegments({QStringLiteral(";h"), false, {QStringLiteral("Hi")}, {}, {}});
            })) << c.name;
            ASSERT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; }))
                << c.name;
            provider.fieldText = QStringLiteral("Dear ");
            provider.caret = 5;
        }
        keys.onKeyDown = [&](SyntheticKey key) {
            if (c.spaceTypedOn)
                echoOwnKey(key);
            noteThePasteKey(key);
            const bool busyFromHere
                = c.busyFromTheBackspaces ? key == SyntheticKey::backspace && !lastPasteKeyAt : key == SyntheticKey::v;
            if (busyFromHere && c.busyAfterThePasteKey > 0ms)
                provider.caret.reset();
            if (key == SyntheticKey::v && c.focusSearched) {
                provider.blur(typedInto);
                provider.knownFocusStillHeld = false;
                provider.searchFocusOf(editorProcess);
            }
        };
        log.clear();
        hold.ceilingsReached = 0;
        lastPasteKeyAt.reset();
        std::optional<std::chrono::milliseconds> letGoAt;
        hold.onReleased = [&] {
            letGoAt = pacer->elapsed();
            log.append(QStringLiteral("let go"));
        };
        pacer->afterPause = [&](std::chrono::milliseconds now) {
            if (lastPasteKeyAt && !provider.caret && now >= *lastPasteKeyAt + c.busyAfterThePasteKey)
                provider.caret = 5;
            if (lastPasteKeyAt && c.shownAfterThePasteKey && now >= *lastPasteKeyAt + *c.shownAfterThePasteKey
                && provider.caret == 5) {
                provider.fieldText = QStringLiteral("Dear Hello");
                provider.caret = 10;
                if (c.focusSearched) {
                    provider.searchFocusOf(0);
                    provider.knownFocusStillHeld = true;
                    provider.focus(typedInto);
                }
                log.append(QStringLiteral("shown"));
            }
            hold.timePasses(now);
        };
        const std::optional<int> decision = c.spaceTypedOn ? inserter->noteDecision() : std::nullopt;
        if (c.spaceTypedOn)
            tap().queueKey(VirtualKeyCode::space);
        EXPECT_TRUE(run([&] {
            return c.rich
                ? inserter->insertRichText(QStringLiteral(";x"), false,
                    {"{\\rtf1 Hello}", QStringLiteral("<b>Hello</b>"), QStringLiteral("Hello")})
                : inserter->insertTextSegments({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}});
        })) << c.name;
        // Where the user was typing, the clipboard comes back once the typing pauses.
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        if (decision)
            inserter->dropDecision(*decision);
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
        // Promptly: a look every few ms, not a wait for the slowest field.
        if (c.shownAfterThePasteKey && letGoAt) {
            EXPECT_LE(*letGoAt - *lastPasteKeyAt, *c.shownAfterThePasteKey + 50ms) << c.name;
        }
    }
}

// A comma typed on before the hold follows rich content as a text piece of
// its own. The field held a comma before its caret already: only the
// field's change shows that the browser has inserted it, and the clipboard
// stays the paste's until then (Chromium drops a paste whose clipboard
// changed before it was inserted).
TEST_F(TextInserterTest, AShortPasteTheFieldHeldAlreadyIsWaitedFor)
{
    echoOwnKeys();
    inserter->noteDecision();
    tap().queueKey(0, QStringLiteral(","));
    provider.focus(FakeAccessibilityProvider::textField());
    provider.fieldText = QStringLiteral("Dear,");
    provider.caret = 5;
    int pasteKeys = 0;
    std::optional<std::chrono::milliseconds> secondPasteKeyAt;
    keys.onKeyDown = [&, echo = keys.onKeyDown](SyntheticKey key) {
        echo(key);
        if (key != SyntheticKey::v)
            return;
        if (++pasteKeys == 1) {
            provider.fieldText = QStringLiteral("Dear,Hi");
            provider.caret = 7;
        } else {
            secondPasteKeyAt = pacer->elapsed();
        }
    };
    pacer->afterPause = [&](std::chrono::milliseconds now) {
        if (secondPasteKeyAt && now >= *secondPasteKeyAt + 300ms && provider.caret == 7) {
            provider.fieldText = QStringLiteral("Dear,Hi,");
            provider.caret = 8;
            log.append(QStringLiteral("shown"));
        }
    };
    EXPECT_TRUE(run([&] {
        return inserter->insertRichText(QStringLiteral(";r"), false, {"{\\rtf1 Hi}", {}, QStringLiteral("Hi")});
    }));
    EXPECT_EQ(log.line(),
        QStringLiteral("write text/rtf \"Hi\" · BS×3 · ^V · write \",\" · ^V · shown · restore \"mine\" text/html"));
}

// A starved application (GTK 4 on a loaded machine) asks for rich content
// over a second after its paste key, when the hold has let the user's keys
// go: "nd more", typed on, may have reached the field before the content,
// which lands after it. Backspaces counted for those keys would delete the
// content's end. They are deleted, and typed again after the expansion,
// only where the field shows them after the content; where it shows them
// before it, or cannot be read, they stay where they landed.
TEST_F(TextInserterTest, KeysThatReachedTheFieldBeforeALatePasteAreNeverDeleted)
{
    struct Case
    {
        const char *name;
        // The application inserts the content after the keys it handled
        // meanwhile (GTK 4), not before them.
        bool keysLandFirst;
        bool fieldCanBeRead;
        QString expectedField;
        QString expectedLog;
    };
    const QString lateContent = QStringLiteral("hold · write text/rtf text/html \"bold text\" · BS×5 · ^V · let go · ");
    const QList<Case> cases {
        {"inserted after the keys", true, true, QStringLiteral("and then nd morebold text a"),
            lateContent + QStringLiteral("write \" a\" · ^V · restore \"mine\" text/html")},
        {"inserted before the keys", false, true, QStringLiteral("and then bold text and more"),
            lateContent
                + QStringLiteral("write \" a\" · write \" and more\" · BS×7 · ^V · restore \"mine\" text/html")},
        {"a field that cannot be read", true, false, QString(),
            lateContent + QStringLiteral("write \" a\" · ^V · restore \"mine\" text/html")},
    };
    const QString before = QStringLiteral("and then ");
    const QString content = QStringLiteral("bold text");
    const QString typedOn = QStringLiteral("nd more");
    echoOwnKeys();
    const std::function<void(SyntheticKey)> echoOwnKey = keys.onKeyDown;
    hold.answer = UserKeyboardHold::Taken::held;
    hold.clock = [this] { return pacer->elapsed(); };
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    for (const Case &c : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        pasteboard.fetchesAtOnce = false;
        // What the field shows; the keys that land there move its caret to
        // its end.
        QString field = before;
        const auto show = [&](const QString &text) {
            field = text;
            if (c.fieldCanBeRead) {
                provider.fieldText = text;
                provider.caret = int(text.size());
            }
        };
        provider.focus(c.fieldCanBeRead ? std::optional(FakeAccessibilityProvider::textField()) : std::nullopt);
        show(before);
        hold.onReleased = [&] {
            log.append(QStringLiteral("let go"));
            for (const QChar key : typedOn)
                tap().queueKey(key == u' ' ? VirtualKeyCode::space : 0, key == u' ' ? QString() : QString(key));
            if (c.keysLandFirst)
                show(field + typedOn);
        };
        std::optional<std::chrono::milliseconds> contentPasteKeyAt;
        int pasteKeys = 0;
        keys.onKeyDown = [&](SyntheticKey key) {
            echoOwnKey(key);
            if (key == SyntheticKey::backspace && !contentPasteKeyAt)
                return;
            if (key == SyntheticKey::backspace)
                show(field.chopped(1));
            if (key != SyntheticKey::v)
                return;
            if (++pasteKeys == 1)
                contentPasteKeyAt = pacer->elapsed();
            else
                show(field + plainTextIn(pasteboard.content(Selection::clipboard)).value_or(QString()));
        };
        pacer->afterPause = [&](std::chrono::milliseconds now) {
            if (contentPasteKeyAt && now >= *contentPasteKeyAt + 1200ms && !pasteboard.fetchesAtOnce) {
                pasteboard.fetch(Selection::clipboard);
                pasteboard.fetchesAtOnce = true;
                show(c.keysLandFirst ? field + content : field + content + typedOn);
            }
            hold.timePasses(now);
        };
        const std::optional<int> decision = inserter->noteDecision();
        tap().queueKey(VirtualKeyCode::space);
        tap().queueKey(0, QStringLiteral("a"));
        EXPECT_TRUE(run([&] {
            return inserter->insertRichText(QStringLiteral(";md"), false,
                {"{\\rtf1 {\\b bold} text}", QStringLiteral("<b>bold</b> text"), content});
        })) << c.name;
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        inserter->dropDecision(*decision);
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        if (c.fieldCanBeRead) {
            EXPECT_EQ(field, c.expectedField) << c.name;
        }
    }
}

// A piece the application has not fetched by the limit still owns the
// clipboard: the next piece waits for that fetch (the key between the pieces
// is where a starved application fetches here). One never fetched stops the
// insertion (UntakenPasteTest).
TEST_F(TextInserterTest, APieceIsFetchedBeforeAnythingReplacesIt)
{
    pasteboard.fetchesAtOnce = false;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key != SyntheticKey::tab)
            return;
        pasteboard.fetch(Selection::clipboard);
        pasteboard.fetchesAtOnce = true;
    };
    EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {}}));
    EXPECT_EQ(
        log.line(), QStringLiteral("write \"A\" · BS×2 · ^V · Tab · write \"B\" · ^V · restore \"mine\" text/html"));
}

// The hold reaches its ceiling a second after it was taken, whatever the
// insertion is doing: a wait for the application, or a paste key, due after
// that ends the hold first; the paste key waits for the keys the user is
// pressing to be up, so that none falls into the chord.
TEST_F(TextInserterTest, AHoldNearItsCeilingEndsBeforeThePasteKey)
{
    struct Case
    {
        const char *name;
        // Whether a starved application fetches the first piece only as
        // the Tab goes (a second late), or the Tab key takes that second.
        bool fetchedAtTheTab;
        QString expectedLog;
    };
    const QList<Case> cases {
        {"the wait for the first piece's fetch", true,
            QStringLiteral(
                "hold · write \"A\" · BS×2 · ^V · let go · Tab · write \"B\" · ^V · restore \"mine\" text/html")},
        {"a slow key before the second paste key", false,
            QStringLiteral(
                "hold · write \"A\" · BS×2 · ^V · Tab · write \"B\" · let go · ^V · restore \"mine\" text/html")},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    for (const Case &c : cases) {
        log.clear();
        keys.unwaitedChords = 0;
        pasteboard.fetchesAtOnce = !c.fetchedAtTheTab;
        keys.onKeyDown = [&](SyntheticKey key) {
            if (key != SyntheticKey::tab)
                return;
            if (!c.fetchedAtTheTab) {
                pacer->pause(950ms);
                return;
            }
            pasteboard.fetch(Selection::clipboard);
            pasteboard.fetchesAtOnce = true;
        };
        EXPECT_TRUE(
            insert({QStringLiteral(";x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {}}))
            << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(keys.unwaitedChords, 1)
            << c.name << ": the chord after the hold went out without waiting for the keys to be up";
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
    }
}

// On a busy machine each of our keys may wait long for the display's
// answer, and a run of Backspaces at the usual pace takes many times its
// pace. Before each key the rest of the run is reckoned anew: it goes at
// once while the hold has time for that, else the hold ends before it; the
// hold's ceiling never falls inside the run. Backspaces at once still reach
// the application apart, as an application that drops keys in a burst
// needs them.
TEST_F(TextInserterTest, ASlowDisplayNeverLetsTheHoldEndInsideARunOfKeys)
{
    struct Case
    {
        const char *name;
        // How long the display takes to answer what goes to it together.
        std::chrono::milliseconds answer;
        QString expectedLog;
        // The Backspaces that go as one batch.
        qsizetype backspacesAtOnce;
    };
    const QList<Case> cases {
        {"every key at the usual pace", 100ms,
            QStringLiteral("hold · write \"A\" · BS×5 · ^V · let go · restore \"mine\" text/html"), 0},
        {"the rest goes at once", 200ms,
            QStringLiteral("hold · write \"A\" · BS×5 · ^V · let go · restore \"mine\" text/html"), 4},
        {"the hold ends first", 400ms,
            QStringLiteral("hold · write \"A\" · BS · let go · BS×4 · ^V · restore \"mine\" text/html"), 0},
    };
    hold.answer = UserKeyboardHold::Taken::held;
    hold.clock = [this] { return pacer->elapsed(); };
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    pacer->afterPause = [&](std::chrono::milliseconds now) { hold.timePasses(now); };
    for (const Case &c : cases) {
        log.clear();
        keys.batches.clear();
        hold.ceilingsReached = 0;
        keys.onAnswer = [&] { pacer->pause(c.answer); };
        EXPECT_TRUE(insert({QStringLiteral(";abcd"), false, {QStringLiteral("A")}, {}, {}})) << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
        qsizetype atOnce = 0;
        for (const FakeKeySynthesizer::Batch &batch : keys.batches) {
            if (batch.key != SyntheticKey::backspace || batch.count < 2)
                continue;
            atOnce += batch.count;
            EXPECT_GE(batch.apart, 5ms) << c.name << ": Backspaces went to the application in a burst";
        }
        EXPECT_EQ(atOnce, c.backspacesAtOnce) << c.name;
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
    }
}

// A wait for the application before a key, and the settle before the caret
// goes back, are reckoned like the keys: at the display's slowest answer.
// The hold ends before the settle that leaves no room for the key after it;
// before the caret's way back, the keys it lets go ("z") land after the text
// and the caret goes back over them too.
TEST_F(TextInserterTest, TheWaitsBeforeOurNextKeysAreReckonedAtTheDisplaysSlowestAnswer)
{
    struct Case
    {
        const char *name;
        std::chrono::milliseconds answer;
        TextInsertion insertion;
        QString expectedLog;
    };
    const QList<Case> cases {
        {"the settle before a key between pieces", 300ms,
            {QStringLiteral("x"), false, {QStringLiteral("A"), QStringLiteral("B")}, {{1, Key::Tab}}, {}},
            QStringLiteral(
                "hold · write \"A\" · BS · ^V · let go · BS · Tab · write \"Bz\" · ^V · restore \"mine\" text/html")},
        {"the settle before the caret goes back", 200ms, {QStringLiteral("x"), false, {QStringLiteral("abc")}, {}, 1},
            QStringLiteral("hold · write \"abc\" · BS · ^V · let go · Left×3 · restore \"mine\" text/html")},
    };
    holdUntilItsCeilingWhileZIsTyped();
    pacer->afterPause = [&](std::chrono::milliseconds now) { hold.timePasses(now); };
    echoOwnKeys();
    std::chrono::milliseconds answer {};
    keys.onAnswer = [&] { pacer->pause(answer); };
    for (const Case &c : cases) {
        log.clear();
        hold.ceilingsReached = 0;
        answer = c.answer;
        const std::optional<int> decision = inserter->noteDecision();
        EXPECT_TRUE(insert(c.insertion)) << c.name;
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
        inserter->dropDecision(*decision);
    }
}

// The read of the field before the paste key, and the waits for the main
// thread, spend the hold's time as our keys do. A field that answers slowly
// gives up in time for the paste key or the letting go; a main thread busy
// elsewhere when the run needs it makes the run end the hold while it
// waits. Either way the run ends the hold, never its ceiling, the keys it
// lets go ("z") follow the expansion, and the paste key waits for the
// user's keys to be up.
TEST_F(TextInserterTest, AStalledFieldOrMainThreadNeverLetsTheHoldEndInsideTheRun)
{
    struct Case
    {
        const char *name;
        // How long the field takes to answer each of its two reads.
        std::chrono::milliseconds fieldReadsAfter;
        // How long the main thread is busy elsewhere from the end of the
        // run's n-th 5 ms pause: the first follows the Backspaces, the field
        // is read, the second comes right before the paste key's turn.
        std::chrono::milliseconds mainThreadStall;
        int stallFromPause;
    };
    const QList<Case> cases {
        {"the field read before the paste key", 400ms, 0ms, 0},
        {"the main thread, before the field read", 0ms, 600ms, 1},
        {"the main thread, before the paste key's turn", 0ms, 600ms, 2},
    };
    holdUntilItsCeilingWhileZIsTyped();
    provider.clock = [this] { return pacer->elapsed(); };
    provider.timePasses = [this](std::chrono::milliseconds span) { pacer->pause(span); };
    provider.focus(FakeAccessibilityProvider::textField());
    keys.onAnswer = [&] { pacer->pause(200ms); };
    echoOwnKeys();
    const auto echo = keys.onKeyDown;
    keys.onKeyDown = [&](SyntheticKey key) {
        echo(key);
        if (key == SyntheticKey::v) {
            provider.fieldText = QStringLiteral("Helloz");
            provider.caret = 6;
        }
    };
    for (const Case &c : cases) {
        log.clear();
        hold.ceilingsReached = 0;
        keys.unwaitedChords = 0;
        provider.readsAfter = c.fieldReadsAfter;
        provider.fieldText = QString();
        provider.caret = 0;
        // The run waits for the main thread in real time, as for the hold's
        // ceiling on its own thread.
        pacer->waitsTakeTheirTime = c.mainThreadStall > 0ms;
        // The stall ends once the run has let the hold go, or after a
        // ceiling; then its time has passed.
        int shortPauses = 0;
        pacer->afterPause = [&](std::chrono::milliseconds now) {
            hold.timePasses(now);
            if (pacer->pauses.last() != 5 || ++shortPauses != c.stallFromPause)
                return;
            QMetaObject::invokeMethod(qApp, [&] {
                const auto ceiling = std::chrono::steady_clock::now() + scaledCeiling(2s);
                while (hold.isHeld && std::chrono::steady_clock::now() < ceiling)
                    std::this_thread::sleep_for(1ms);
                pacer->pause(c.mainThreadStall);
            });
        };
        const std::optional<int> decision = inserter->noteDecision();
        EXPECT_TRUE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hello")}, {}, {}})) << c.name;
        EXPECT_TRUE(waitUntil([&] { return pasteboard.content(Selection::clipboard) == usersClipboard; })) << c.name;
        EXPECT_EQ(log.line(),
            QStringLiteral("hold · write \"Hello\" · BS×2 · let go · write \"Helloz\" · BS · ^V · restore \"mine\" "
                           "text/html"))
            << c.name;
        EXPECT_EQ(hold.ceilingsReached, 0) << c.name;
        EXPECT_EQ(keys.unwaitedChords, 0) << c.name << ": the chord after the hold did not wait for the keys to be up";
        inserter->dropDecision(*decision);
    }
}

// Where the keyboard no longer goes where the abbreviation was typed (or
// went elsewhere meanwhile, or a click may have moved the caret), nothing
// is deleted or typed: the expansion is copied, and stays on the clipboard.
TEST_F(TextInserterTest, AKeyboardElsewhereGetsNothingAndTheExpansionIsCopied)
{
    struct Elsewhere
    {
        const char *name;
        std::function<void()> happens;
        // What the notice says.
        CopyReason reason;
    };
    const QList<Elsewhere> cases {
        {"a click into another window", [&] { keys.focusedWindow = 6; }, CopyReason::windowChanged},
        {"a key typed in another window, then back",
            [&] {
                tap().queueFocus(6);
                tap().queueKey(0, QStringLiteral("x"));
                tap().queueFocus(5);
            },
            CopyReason::windowChanged},
        {"a click in the window, which may have moved the caret", [&] { clicks.click(); }, CopyReason::keysUnaccounted},
        {"a prompt's grab", [&] { workspace.setKeyboardGrabbed(true); }, CopyReason::keyboardTaken},
        {"a grab the hold meets", [&] { hold.answer = UserKeyboardHold::Taken::deviceGrabbedElsewhere; },
            CopyReason::keyboardTaken},
    };
    for (const Elsewhere &elsewhere : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        workspace.activate(RunningApplication {QStringLiteral("editor"), QStringLiteral("Editor"), 0, false, 5});
        keys.focusedWindow = 5;
        hold.answer = UserKeyboardHold::Taken::held;
        const std::optional<int> decision = inserter->noteDecision();
        elsewhere.happens();
        EXPECT_FALSE(insert({QStringLiteral(";x"), true, {QStringLiteral("Hello ")}, {}, {}})) << elsewhere.name;
        EXPECT_EQ(log.line(), QStringLiteral("write \"Hello \"")) << elsewhere.name;
        EXPECT_EQ(pasteboard.content(Selection::clipboard), plainTextContent(QStringLiteral("Hello ")));
        EXPECT_EQ(inserter->takeCopiedInstead(), elsewhere.reason) << elsewhere.name;
        EXPECT_FALSE(hold.isHeld) << elsewhere.name;
        inserter->dropDecision(*decision);
        workspace.setKeyboardGrabbed(false);
    }
}

// The focus moves after the first piece: the rest is not typed, and the
// clipboard is put back. A snippet chosen from a list has no window of its
// own to check.
TEST_F(TextInserterTest, AFocusMovedBetweenPiecesStopsTheInsertion)
{
    workspace.activate(RunningApplication {QStringLiteral("editor"), QStringLiteral("Editor"), 0, false, 5});
    keys.focusedWindow = 5;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::tab)
            keys.focusedWindow = 6;
    };
    const QList<KeystrokeAction> tab {{2, KeystrokeAction::SimulatedKey::Tab}};
    const std::optional<int> decision = inserter->noteDecision();
    EXPECT_FALSE(insert({QStringLiteral(";x"), false, {QStringLiteral("Hi"), QStringLiteral("there")}, tab, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi\" · BS×2 · ^V · Tab · restore \"mine\" text/html"));
    EXPECT_FALSE(inserter->takeCopiedInstead());
    inserter->dropDecision(*decision);

    log.clear();
    keys.focusedWindow = 6;
    EXPECT_TRUE(insert({{}, false, {QStringLiteral("Hi")}, {}, {}}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi\" · ^V · restore \"mine\" text/html"));
}

// After a fill-in panel, the insertion types into the window the
// abbreviation was typed in, whatever came forward as the panel closed,
// and only where nothing there may have moved the caret meanwhile (a click
// back into it). What was typed into another window stays there: it is no
// trailing text.
TEST_F(TextInserterTest, AfterAFillInPanelOnlyTheAbbreviationSeenIsDeleted)
{
    struct Case
    {
        const char *name;
        // While the panel waits; the panel's window is 7.
        std::function<void()> meanwhile;
        quint64 frontmostOnConfirm;
        QString expectedLog;
        std::optional<CopyReason> copied;
    };
    const QList<Case> cases {
        {"typed into another window",
            [&] {
                tap().queueFocus(9);
                tap().queueKey(0, QStringLiteral("h"));
                tap().queueFocus(7);
            },
            5, QStringLiteral("write \"Dear Zed\" · BS×2 · ^V · restore \"mine\" text/html"), std::nullopt},
        {"clicked back into the window",
            [&] {
                clicks.click();
                tap().queueFocus(5);
                tap().queueKey(0, QStringLiteral("h"));
                tap().queueFocus(7);
            },
            5, QStringLiteral("write \"Dear Zed\""), CopyReason::keysUnaccounted},
        {"another window came forward", [] {}, 9, QStringLiteral("write \"Dear Zed\""), CopyReason::windowChanged},
    };
    const RunningApplication editor {QStringLiteral("editor"), QStringLiteral("Editor"), 0, false, 5};
    for (const Case &c : cases) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, usersClipboard);
        workspace.activate(editor);
        keys.focusedWindow = 5;
        const std::optional<int> decision = inserter->noteDecision();
        ASSERT_TRUE(decision);
        inserter->notePanelHasKeyboard(*decision, 7);
        tap().queueFocus(7);
        c.meanwhile();
        const TextInserter::PanelWait wait = inserter->takeTypedBeforePanel(*decision, {});
        workspace.activate(
            RunningApplication {QStringLiteral("other"), QStringLiteral("Other"), 0, false, c.frontmostOnConfirm});
        keys.focusedWindow = c.frontmostOnConfirm;
        const std::optional<int> after = inserter->noteDecisionAfterPanel(wait);
        EXPECT_EQ(insert({QStringLiteral(";f"), false, {QStringLiteral("Dear Zed")}, {}, {}}), !c.copied) << c.name;
        EXPECT_EQ(log.line(), c.expectedLog) << c.name;
        EXPECT_EQ(inserter->takeCopiedInstead(), c.copied) << c.name;
        inserter->dropDecision(after.value_or(0));
    }
}

// A pick from the clipboard history goes in as an insertion: into the
// window it was made for while that window has the keyboard (our keys told
// apart by the ledger, the user's held), else nothing is sent and the pick
// is copied with the notice. A stale click of an earlier expansion counts
// for nothing here.
TEST_F(TextInserterTest, APickIsPastedOnlyIntoTheWindowItWasMadeFor)
{
    hold.answer = UserKeyboardHold::Taken::held;
    hold.onTaken = [&] { log.append(QStringLiteral("hold")); };
    hold.onReleased = [&] { log.append(QStringLiteral("let go")); };
    const PasteboardContent pick = plainTextContent(QStringLiteral("picked"));
    for (const quint64 focused : {quint64(5), quint64(6)}) {
        log.clear();
        pasteboard.copyByAnotherProgram(Selection::clipboard, pick);
        keys.focusedWindow = focused;
        const std::optional<int> earlier = inserter->noteDecision();
        clicks.click();
        inserter->dropDecision(earlier.value_or(0));
        const bool pasted = run([&] { return inserter->paste(pick, 5); });
        EXPECT_EQ(pasted, focused == 5) << focused;
        EXPECT_EQ(log.line(),
            focused == 5 ? QStringLiteral("hold · write \"picked\" · ^V · let go · restore \"picked\"")
                         : QStringLiteral("hold · write \"picked\" · let go"))
            << focused;
        EXPECT_EQ(
            inserter->takeCopiedInstead(), focused == 5 ? std::nullopt : std::optional(CopyReason::windowChanged));
        EXPECT_EQ(pasteboard.content(Selection::clipboard), pick);
    }
}

// Once the fill-in panel has handed the focus back, keys wait until the
// server sends them to the application the window manager reports active.
TEST_F(TextInserterTest, KeysWaitUntilTheyReachTheFrontmostWindow)
{
    RunningApplication application {QStringLiteral("target"), QStringLiteral("Target"), 0, false, 5};
    workspace.activate(application);
    keys.focusedWindow = 9;
    bool reached = false;
    const auto waitForTheApplication = [&]() -> QCoro::Task<> {
        co_await inserter->untilKeysReachFrontmost(60s);
        reached = true;
    };
    QCoro::Task<> waiting = waitForTheApplication();
    EXPECT_FALSE(reached) << "went on while the keys reached the panel";
    keys.focusedWindow = application.windowId;
    EXPECT_TRUE(waitUntil([&] { return reached; }));
}

TEST_F(TextInserterTest, InsertionsAndPastesNeverInterleave)
{
    std::future<bool> second;
    std::atomic_bool started = false;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key != SyntheticKey::backspace || started.exchange(true))
            return;
        second = std::async(std::launch::async, [&] {
            return inserter->insertRichText({}, false, {"{\\rtf1 B}", {}, QStringLiteral("B")});
        });
        // Counted while it waits for the first to end.
        while (inserter->inFlightDepth() != 3)
            std::this_thread::yield();
    };
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    EXPECT_TRUE(waitUntil([&] { return second.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(second.get());
    EXPECT_EQ(inserter->inFlightDepth(), 0);
    EXPECT_EQ(log.line(),
        QStringLiteral(
            "write \"A\" · BS · ^V · restore \"mine\" text/html · write text/rtf \"B\" · ^V · restore \"mine\" "
            "text/html"));
}

// A paste at the caret is not counted in flight, but it waits for the lock
// like any insertion: otherwise its restore could put the first insertion's
// text back over the user's clipboard.
TEST_F(TextInserterTest, APasteWaitsForTheInsertionInProgress)
{
    std::future<bool> paste;
    std::atomic_bool pasteKeySent = false;
    std::optional<std::thread::id> insertionThread;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v && std::this_thread::get_id() != insertionThread)
            pasteKeySent = true;
        if (key != SyntheticKey::backspace || insertionThread)
            return;
        insertionThread = std::this_thread::get_id();
        paste = std::async(std::launch::async, [&] { return inserter->paste(plainTextContent(QStringLiteral("B"))); });
        // Time for a paste that ignored the lock to type its key now.
        const auto deadline = std::chrono::steady_clock::now() + 200ms;
        while (!pasteKeySent && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    EXPECT_TRUE(waitUntil([&] { return paste.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(paste.get());
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"A\" · BS · ^V · restore \"mine\" text/html · write \"B\" · ^V · restore \"mine\" "
                       "text/html"));
    EXPECT_EQ(pasteboard.content(Selection::clipboard), usersClipboard);
}

// What the focused field does with a paste, from the application's read on.
// insideAnObject: the focused element holds the line pasted into as an
// embedded object (a browser's rich field after a line break), whose one
// character stays as it is whatever the line holds. atAnObject: the same,
// with the caret told as standing at the object (Chromium and Firefox do),
// so that what reads before it is the text before that line.
// neverNoAnswerFromTheCaret: as never, but what the caret stands at gets no
// answer.
enum class FieldShows { after, never, cannotBeRead, noField, insideAnObject, atAnObject, neverNoAnswerFromTheCaret };

struct FieldShowCase
{
    const char *name;
    FieldShows field;
    std::chrono::milliseconds shownAfter {0};
    bool terminal = false;
    bool clipboardWasEmpty = false;
    // From the read, at the paste key, to the restore.
    int restoredAfterRead;
};

class FieldShowTest : public TextInserterTest, public ::testing::WithParamInterface<FieldShowCase>
{ };

// A browser inserts a paste a moment after it has read the clipboard and
// pastes nothing when the clipboard's owner changes in between: the restore
// (or the clipboard given up, when the user's was empty) waits until the
// field shows the paste before its caret, past the settle, up to the show
// limit. A field that does not answer gets the slowest insertion seen; a
// terminal, and a program with no field to read, have inserted the paste by
// the time their read ends.
TEST_P(FieldShowTest, TheRestoreWaitsUntilTheFieldShowsThePaste)
{
    const FieldShowCase &c = GetParam();
    if (c.clipboardWasEmpty)
        pasteboard.copyByAnotherProgram(Selection::clipboard, {});
    if (c.terminal)
        workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 0, true});
    if (c.field != FieldShows::noField)
        provider.focus(FakeAccessibilityProvider::textField());
    if (c.field != FieldShows::cannotBeRead) {
        const bool holdsAnObject = c.field == FieldShows::insideAnObject || c.field == FieldShows::atAnObject;
        provider.fieldText = holdsAnObject ? QStringLiteral("hello\n") + QChar(0xFFFC) : QStringLiteral("before ");
        provider.caret = int(provider.fieldText->size()) - (c.field == FieldShows::atAnObject ? 1 : 0);
        provider.answersFromTheCaret = c.field != FieldShows::neverNoAnswerFromTheCaret;
    }
    std::optional<std::chrono::milliseconds> pasteKeyAt;
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v || key == SyntheticKey::insert)
            pasteKeyAt = pacer->elapsed();
    };
    pacer->afterPause = [&, shown = false](std::chrono::milliseconds now) mutable {
        if (c.field != FieldShows::after || !pasteKeyAt || now < *pasteKeyAt + c.shownAfter || shown)
            return;
        shown = true;
        provider.fieldText->append(QStringLiteral("Hello"));
        provider.caret = int(provider.fieldText->size());
        log.append(QStringLiteral("shown"));
    };
    EXPECT_TRUE(insert({QStringLiteral(";h"), false, {QStringLiteral("Hello")}, {}, {}}));
    ASSERT_TRUE(pasteKeyAt);
    EXPECT_EQ(int((pacer->elapsed() - *pasteKeyAt).count()), c.restoredAfterRead);
    if (c.field == FieldShows::after) {
        EXPECT_TRUE(log.line().contains(QStringLiteral("shown · restore"))) << log.line().toStdString();
    }
    EXPECT_EQ(pasteboard.content(Selection::clipboard), c.clipboardWasEmpty ? PasteboardContent() : usersClipboard);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldShowTest,
    ::testing::Values(
        // The settle after the last piece outlasts the show.
        FieldShowCase {"ShownAtOnce", FieldShows::after, 0ms, false, false, 280},
        FieldShowCase {"ShownLate", FieldShows::after, 600ms, false, false, 600},
        FieldShowCase {"ShownLateTheEmptyClipboardGivenUp", FieldShows::after, 600ms, false, true, 600},
        FieldShowCase {"NeverShown", FieldShows::never, 0ms, false, false, 1500},
        FieldShowCase {"FieldCannotBeRead", FieldShows::cannotBeRead, 0ms, false, false, 750},
        // Waited for as a field that cannot be read, never taken for dropped.
        FieldShowCase {"InsideAnEmbeddedObject", FieldShows::insideAnObject, 0ms, false, false, 750},
        FieldShowCase {"AtAnEmbeddedObject", FieldShows::atAnObject, 0ms, false, false, 750},
        FieldShowCase {"NoAnswerWhatTheCaretStandsAt", FieldShows::neverNoAnswerFromTheCaret, 0ms, false, false, 750},
        FieldShowCase {"NoField", FieldShows::noField, 0ms, false, false, 280},
        FieldShowCase {"Terminal", FieldShows::never, 0ms, true, false, 280}),
    [](const auto &info) { return std::string(info.param.name); });

struct NextAbbreviationCase
{
    const char *name;
    // From the first paste's read; none: never.
    std::optional<std::chrono::milliseconds> shownAfter;
    QString expectedLog;
    // From the first paste's read to the end of its insertion.
    int firstEndsAfterRead;
    // The field shows the first paste only after its insertion has ended
    // (a busy GTK 4 editor, seconds after its read).
    bool shownOnceTheFirstHasEnded = false;
    // From the first paste's read on, the field answers no look.
    std::optional<std::chrono::milliseconds> busyFrom {};
};

class NextAbbreviationTest : public TextInserterTest, public ::testing::WithParamInterface<NextAbbreviationCase>
{ };

// ";sigh" is typed on after the first paste key, ";sig" completing the next
// abbreviation: its first write waits until the field shows the first paste
// followed by what was typed on, and no longer: the field has it all. A
// paste the field never shows was dropped, and with it what its Backspaces
// deleted: the next abbreviation sends no Backspace and is copied, with the
// notice. One the field shows after all before the next abbreviation's
// first write was late, not dropped, and one the field was too busy to
// answer for at the limit is not known to be dropped: the next abbreviation
// expands.
TEST_P(NextAbbreviationTest, TheNextAbbreviationWaitsForThePasteBeforeIt)
{
    const NextAbbreviationCase &c = GetParam();
    provider.focus(FakeAccessibilityProvider::textField());
    provider.fieldText = QString();
    provider.caret = 0;
    std::optional<int> second;
    const std::optional<int> first = typeAfterThePasteKey({";", "s", "i", "g", "h"}, second);
    pacer->afterPause = [&, shown = false](std::chrono::milliseconds now) mutable {
        if (c.busyFrom && pasteKeyAt >= 0 && now.count() >= pasteKeyAt + c.busyFrom->count())
            provider.caret.reset();
        if (!c.shownAfter || pasteKeyAt < 0 || now.count() < pasteKeyAt + c.shownAfter->count() || shown)
            return;
        shown = true;
        provider.fieldText = QStringLiteral("A;sigh");
        provider.caret = int(provider.fieldText->size());
        log.append(QStringLiteral("shown"));
    };
    EXPECT_TRUE(insert({QStringLiteral("x"), false, {QStringLiteral("A")}, {}, {}}));
    ASSERT_TRUE(second);
    EXPECT_EQ(int(pacer->elapsed().count()) - pasteKeyAt, c.firstEndsAfterRead);
    inserter->dropDecision(*first);
    if (c.shownOnceTheFirstHasEnded) {
        provider.fieldText = QStringLiteral("A;sigh");
        provider.caret = int(provider.fieldText->size());
        log.append(QStringLiteral("shown"));
    }
    // The next paste shows at once.
    pacer->afterPause = [&](std::chrono::milliseconds) {
        provider.fieldText = QStringLiteral("AJaneh");
        provider.caret = int(provider.fieldText->size());
    };
    const bool typed = insert({QStringLiteral(";sig"), false, {QStringLiteral("Jane")}, {}, {}});
    inserter->dropDecision(*second);
    const bool expands = c.shownAfter || c.shownOnceTheFirstHasEnded || c.busyFrom;
    EXPECT_EQ(typed, expands);
    EXPECT_EQ(log.line(), c.expectedLog);
    EXPECT_EQ(inserter->takeCopiedInstead(), expands ? std::nullopt : std::optional(CopyReason::keysUnaccounted));
}

INSTANTIATE_TEST_SUITE_P(Fields, NextAbbreviationTest,
    ::testing::Values(
        NextAbbreviationCase {"ShownAtOnce", 0ms,
            QStringLiteral("write \"A\" · BS · ^V · shown · write \"Janeh\" · BS×5 · ^V · restore \"mine\" text/html"),
            30},
        NextAbbreviationCase {"ShownLate", 600ms,
            QStringLiteral("write \"A\" · BS · ^V · shown · write \"Janeh\" · BS×5 · ^V · restore \"mine\" text/html"),
            600},
        NextAbbreviationCase {"Dropped", std::nullopt, QStringLiteral("write \"A\" · BS · ^V · write \"Jane\""), 1500},
        NextAbbreviationCase {"ShownOnceTheFirstHasEnded", std::nullopt,
            QStringLiteral("write \"A\" · BS · ^V · shown · write \"Janeh\" · BS×5 · ^V · restore \"mine\" text/html"),
            1500, true},
        NextAbbreviationCase {"BusyAtTheLimit", std::nullopt,
            QStringLiteral("write \"A\" · BS · ^V · write \"Janeh\" · BS×5 · ^V · restore \"mine\" text/html"), 1500,
            false, 1000ms}),
    [](const auto &info) { return std::string(info.param.name); });

// A paste counts as dropped only while the field shows what it showed before
// its paste key. A field that shows it otherwise (a rich field leaves a
// list's marks out, an image shows as an object) has changed: the paste is
// in, the keys held go at once, and the next abbreviation expands. So does
// it after a field that told nothing before the paste key, which is waited
// for as one that does not answer, and never taken to have dropped it. But
// where the user's keys went to the field meanwhile, they may be the
// change, the paste still to land after them: while the field shows no
// more than they add, the next abbreviation is not typed over it. A change
// they cannot be all of, or one with no reading to compare, is no drop.
// Plain text shows as it is: a field that changed otherwise without showing
// it (a key typed before the hold landing after the reading before the paste
// key) has not shown the paste, and whether the keys its Backspaces deleted
// are back cannot be told.
struct DropCase
{
    const char *name;
    QString plainText;
    // What the field shows 300 ms after the paste key; none: unchanged.
    std::optional<QString> shownAfter;
    // The field answers a read before the paste key.
    bool readBefore;
    // The next abbreviation is copied: the paste's keys are not accounted for.
    bool dropped;
    // The user's keys are held from the first write on.
    bool keysHeld = true;
    // What the field shows before the paste key.
    QString fieldBefore = QStringLiteral("Dear ");
    // The paste is plain text, not rich content.
    bool isPlainText = false;
};

class DropTest : public TextInserterTest, public ::testing::WithParamInterface<DropCase>
{ };

TEST_P(DropTest, APasteCountsAsDroppedOnlyWhileTheFieldIsUnchanged)
{
    const DropCase &c = GetParam();
    provider.focus(FakeAccessibilityProvider::textField());
    const auto show = [&](const std::optional<QString> &text) {
        provider.fieldText = text;
        provider.caret = text ? std::optional(int(text->size())) : std::nullopt;
    };
    show(c.readBefore ? std::optional(c.fieldBefore) : std::nullopt);
    hold.answer = c.keysHeld ? UserKeyboardHold::Taken::held : UserKeyboardHold::Taken::unavailable;
    hold.clock = [this] { return pacer->elapsed(); };
    std::optional<std::chrono::milliseconds> letGoAt;
    hold.onReleased = [&] { letGoAt = pacer->elapsed(); };
    std::optional<int> second;
    const std::optional<int> first = typeAfterThePasteKey({";", "s", "i", "g", "h"}, second);
    // A field that told nothing before the paste key answers from then on.
    keys.onKeyDown = [&, typeOn = keys.onKeyDown](SyntheticKey key) {
        if (key == SyntheticKey::v && !provider.fieldText)
            show(QStringLiteral("Dear "));
        typeOn(key);
    };
    pacer->afterPause = [&, shown = false](std::chrono::milliseconds now) mutable {
        hold.timePasses(now);
        if (pasteKeyAt < 0 || now.count() < pasteKeyAt + 300 || std::exchange(shown, true))
            return;
        show(c.shownAfter ? std::optional(*c.shownAfter + QStringLiteral(";sigh")) : std::optional(c.fieldBefore));
    };
    EXPECT_TRUE(run([&] {
        if (c.isPlainText)
            return inserter->insertTextSegments({QStringLiteral("x"), false, {c.plainText}, {}, {}});
        return inserter->insertRichText(QStringLiteral("x"), false, {"{\\rtf1 x}", {}, c.plainText});
    }));
    ASSERT_TRUE(second);
    inserter->dropDecision(*first);
    EXPECT_EQ(hold.ceilingsReached, 0);
    if (c.shownAfter && c.readBefore && c.keysHeld && !c.dropped) {
        ASSERT_TRUE(letGoAt);
        EXPECT_LE(letGoAt->count(), pasteKeyAt + 300 + 50) << "the keys held go once the field has changed";
    }
    pacer->afterPause = {};
    keys.onKeyDown = [&](SyntheticKey key) {
        if (key == SyntheticKey::v)
            show(QStringLiteral("Dear Jane"));
    };
    const bool typed = insert({QStringLiteral(";sig"), false, {QStringLiteral("Jane")}, {}, {}});
    inserter->dropDecision(*second);
    EXPECT_EQ(typed, !c.dropped);
    EXPECT_EQ(inserter->takeCopiedInstead(), c.dropped ? std::optional(CopyReason::keysUnaccounted) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Fields, DropTest,
    ::testing::Values(DropCase {"Unchanged", QStringLiteral("\u2022 one\n\u2022 two"), std::nullopt, true, true},
        DropCase {"ShownWithoutItsListMarks", QStringLiteral("\u2022 one\n\u2022 two"), QStringLiteral("Dear one\ntwo"),
            true, false},
        DropCase {"ShownAsAnEmbeddedObject", QStringLiteral("Hi"), QStringLiteral("Dear \uFFFC"), true, false},
        // A browser's rich field after a line break reads as the object
        // holding the line, whatever the line gets.
        DropCase {"OnlyAnEmbeddedObjectAndKeysTypedMeanwhile", QStringLiteral("Hi"), QStringLiteral("\uFFFC"), false,
            false, false},
        // Firefox may read the field empty before the paste key and as the
        // paragraph's object after it: keys typed meanwhile cannot be all
        // that changed.
        DropCase {"AnEmptyReadingThenAnEmbeddedObjectAndKeysTypedMeanwhile", QStringLiteral("Hi"),
            QStringLiteral("\uFFFC"), true, false, false, QString()},
        DropCase {"NoReadingBeforeThePasteKey", QStringLiteral("\u2022 one\n\u2022 two"), QStringLiteral("Dear x"),
            false, false},
        DropCase {"NoReadingBeforeThePasteKeyAndKeysTypedMeanwhile", QStringLiteral("\u2022 one\n\u2022 two"),
            QStringLiteral("Dear x"), false, false, false},
        DropCase {"ChangedByKeysTypedMeanwhile", QStringLiteral("\u2022 one\n\u2022 two"), QStringLiteral("Dear "),
            true, true, false},
        // The same snippet expanded before: its text tells nothing.
        DropCase {"TheTextAlreadyThereAndKeysTypedMeanwhile", QStringLiteral("Hi"), QStringLiteral("Dear Hi "), true,
            true, false, QStringLiteral("Dear Hi ")},
        DropCase {"TheTextAlreadyThereAndShownAgain", QStringLiteral("Hi"), QStringLiteral("Dear Hi Hi"), true, false,
            true, QStringLiteral("Dear Hi ")},
        // One copy more of it than before tells the paste is in, whatever
        // keys went to the field meanwhile.
        DropCase {"TheTextAlreadyThereShownAgainAndKeysTypedMeanwhile", QStringLiteral("Hi"),
            QStringLiteral("Dear Hi Hi"), true, false, false, QStringLiteral("Dear Hi ")},
        // The reading before the paste key came before the field showed the
        // last space typed.
        DropCase {"PlainTextNeverShownInAFieldChangedOtherwise", QStringLiteral("Hi"), QStringLiteral("Dear "), true,
            true, true, QStringLiteral("Dear"), true},
        DropCase {"PlainTextShownInAFieldChangedOtherwise", QStringLiteral("Hi"), QStringLiteral("Dear Hi"), true,
            false, true, QStringLiteral("Dear"), true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
