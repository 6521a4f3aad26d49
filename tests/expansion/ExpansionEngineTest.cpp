#include "EngineFixture.h"
#include "testsupport/QtPrinters.h"

#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TimersDue.h"

#include <QCoreApplication>

namespace {

using SnippetFixtures::snippet;

Snippet withTrigger(Snippet s, TriggerMode mode)
{
    s.triggerMode = mode;
    return s;
}

class ExpansionEngineTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        sig.caseSensitivity = CaseSensitivity::Auto;
        regex.matchType = AbbreviationMatchType::Regex;
        createEngine({sig, btw, greet, mail, regex, script, mark, list});
        changeSettings([](AppSettings &s) {
            s.smartCaseEnabled = true;
            s.defaultCaseSensitivity = CaseSensitivity::Auto;
        });
        engine->start();
    }

    // ";sig" waits out the ambiguity delay while ";sig2" may still come.
    void delaySignatureWhileTheLongerMayCome()
    {
        changeSettings([](AppSettings &s) { s.delayAmbiguousExpansions = true; });
        store->addSnippet(withTrigger(snippet(QStringLiteral(";sig2"), QStringLiteral("two")), TriggerMode::Immediate));
    }

    // Types into the detector and waits for the expansion it starts.
    void typeAndSettle(const QString &keys)
    {
        type(keys);
        waitUntilIdle();
    }

    Snippet sig = withTrigger(snippet(QStringLiteral(";sig"), QStringLiteral("best regards")), TriggerMode::Immediate);
    Snippet btw = withTrigger(snippet(QStringLiteral("btwx"), QStringLiteral("by the way")), TriggerMode::Delimiter);
    Snippet mark
        = withTrigger(snippet(QStringLiteral("markx"), QStringLiteral("a{{cursor}}b")), TriggerMode::Delimiter);
    Snippet greet = withTrigger(
        snippet(QStringLiteral("greet"), QStringLiteral("Hello {{input:Name}}!")), TriggerMode::Delimiter);
    Snippet mail
        = withTrigger(snippet(QStringLiteral(";mail"), QStringLiteral("Dear {{input:Name}},{{key:tab}}{{cursor}}")),
            TriggerMode::Immediate);
    Snippet regex
        = withTrigger(snippet(QStringLiteral("(\\d+)kg"), QStringLiteral("$1 kilograms")), TriggerMode::Immediate);
    Snippet list = withTrigger(
        [] {
            Snippet s = snippet(QStringLiteral("listx"), QStringLiteral("- one\n- two"));
            s.contentType = ContentType::Markdown;
            return s;
        }(),
        TriggerMode::Delimiter);
    Snippet script = withTrigger(
        [] {
            Snippet s = snippet(QStringLiteral(";js"), QStringLiteral("return 1 // done"));
            s.contentType = ContentType::JavaScript;
            return s;
        }(),
        TriggerMode::Immediate);
};

struct TypedCase
{
    const char *keys;
    const char *events;
};

class ExpansionEngineTypedTest : public ExpansionEngineTest, public ::testing::WithParamInterface<TypedCase>
{ };

TEST_P(ExpansionEngineTypedTest, ReplacesWhatWasTyped)
{
    typeAndSettle(QString::fromUtf8(GetParam().keys));
    EXPECT_EQ(log.line(), QString::fromUtf8(GetParam().events));
    // Every insertion pauses the clipboard history and resumes it.
    ASSERT_EQ(history.calls.size(), 2);
    EXPECT_EQ(history.calls.first(), QStringLiteral("suspend"));
}

INSTANTIATE_TEST_SUITE_P(Table, ExpansionEngineTypedTest,
    ::testing::Values(
        // Immediate: one Backspace per typed character.
        TypedCase {";sig", "write \"best regards\" · BS×4 · ^V · restore \"mine\""},
        // Delimiter: it goes too, and comes back after the expansion.
        TypedCase {"btwx ", "write \"by the way \" · BS×5 · ^V · restore \"mine\""},
        TypedCase {"btwx,", "write \"by the way,\" · BS×5 · ^V · restore \"mine\""},
        TypedCase {"btwx.", "write \"by the way.\" · BS×5 · ^V · restore \"mine\""},
        TypedCase {"btwx!", "write \"by the way!\" · BS×5 · ^V · restore \"mine\""},
        TypedCase {"btwx)", "write \"by the way)\" · BS×5 · ^V · restore \"mine\""},
        TypedCase {"btwx\u23CE", "write \"by the way\n\" · BS×5 · ^V · restore \"mine\""},
        // So after rendered content, which would trim it; a space after
        // rich content goes as a key.
        TypedCase {
            "listx ", "write text/rtf text/html \"\u2022 one\n\u2022 two\" · BS×6 · ^V · Space · restore \"mine\""},
        TypedCase {"listx,",
            "write text/rtf text/html \"\u2022 one\n\u2022 two\" · BS×6 · ^V · write \",\" · ^V · restore \"mine\""},
        // The caret still ends at the mark, before the delimiter put back.
        TypedCase {"markx,", "write \"ab,\" · BS×6 · ^V · Left×2 · restore \"mine\""},
        TypedCase {"greet<Ann ", "write \"Hello Ann! \" · BS×10 · ^V · restore \"mine\""},
        // A typed argument list closed with ">" keeps the delimiter rule out.
        TypedCase {"greet<Ann>", "write \"Hello Ann!\" · BS×10 · ^V · restore \"mine\""},
        // Smart case follows the capitals typed.
        TypedCase {";SIG", "write \"BEST REGARDS\" · BS×4 · ^V · restore \"mine\""},
        TypedCase {";Sig", "write \"Best regards\" · BS×4 · ^V · restore \"mine\""},
        // Capture groups fill "$1".
        TypedCase {"a 12kg", "write \"12 kilograms\" · BS×4 · ^V · restore \"mine\""}));

// Where Return sends the line, the abbreviation went with it: whatever the
// engine did afterwards would land at the next prompt or in the next field.
enum class ReturnSubmits { OneLineField, TerminalOnTheBus, OffTheBus, NoBus };

class ExpansionEngineReturnTest : public ExpansionEngineTest, public ::testing::WithParamInterface<ReturnSubmits>
{ };

TEST_P(ExpansionEngineReturnTest, ReturnThatSentTheLineExpandsNothing)
{
    switch (GetParam()) {
    case ReturnSubmits::OneLineField:
        provider.singleLine = true;
        break;
    case ReturnSubmits::TerminalOnTheBus:
        workspace.activate(RunningApplication {.bundleId = QStringLiteral("org.gnome.Terminal"),
            .name = QStringLiteral("Gnome-terminal"),
            .processId = editorProcess,
            .isTerminalEmulator = true});
        break;
    case ReturnSubmits::OffTheBus:
        workspace.activate(RunningApplication {QStringLiteral("xterm"), QStringLiteral("XTerm"), 200});
        break;
    case ReturnSubmits::NoBus:
        provider.setBusAvailable(false);
        break;
    }
    typeAndSettle(QStringLiteral("btwx\u23CE"));
    EXPECT_EQ(log.line(), QString());
    EXPECT_TRUE(history.calls.isEmpty());
    EXPECT_EQ(useCount(btw), 0);

    // Space and punctuation still expand there.
    typeAndSettle(QStringLiteral("btwx "));
    EXPECT_EQ(useCount(btw), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpansionEngineReturnTest,
    ::testing::Values(
        ReturnSubmits::OneLineField, ReturnSubmits::TerminalOnTheBus, ReturnSubmits::OffTheBus, ReturnSubmits::NoBus));

TEST_F(ExpansionEngineTest, AScriptEndingInALineCommentStillRuns)
{
    typeAndSettle(QStringLiteral(";js"));
    ASSERT_EQ(scripts.requests().size(), 1);
    EXPECT_EQ(scripts.requests().first().script, QStringLiteral("(function() {\nreturn 1 // done\n})()"));
    EXPECT_EQ(useCount(script), 1);
}

enum class Refusal { PasswordField, UnreadableFocus, DisabledAncestorGroup };

class ExpansionEngineRefusalTest : public ExpansionEngineTest, public ::testing::WithParamInterface<Refusal>
{
protected:
    void arrange(Refusal refusal)
    {
        switch (refusal) {
        case Refusal::PasswordField:
            provider.focus(FakeAccessibilityProvider::passwordField(2, editorProcess));
            break;
        case Refusal::UnreadableFocus:
            provider.focus(std::nullopt);
            break;
        case Refusal::DisabledAncestorGroup: {
            SnippetGroup parent = SnippetFixtures::group(QStringLiteral("Parent"));
            parent.isEnabled = false;
            const SnippetGroup child = SnippetFixtures::group(QStringLiteral("Child"), parent.id);
            store->addGroup(parent);
            store->addGroup(child);
            Snippet moved = *store->snippet(sig.id);
            moved.groupId = child.id;
            store->updateSnippet(moved, false, true);
            break;
        }
        }
    }
};

TEST_P(ExpansionEngineRefusalTest, LeavesEverythingAsItWas)
{
    arrange(GetParam());
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(log.line(), QString());
    EXPECT_TRUE(history.calls.isEmpty());
    EXPECT_EQ(useCount(sig), 0);
    // A field that cannot be seen is told, once for all the refused keys.
    const QStringList notices
        = GetParam() == Refusal::UnreadableFocus ? QStringList {QStringLiteral("unseen Editor")} : QStringList {};
    waitUntil([&] { return notifier.shown == notices; });
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.shown, notices);
    EXPECT_TRUE(sounds.played.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ExpansionEngineRefusalTest,
    ::testing::Values(Refusal::PasswordField, Refusal::UnreadableFocus, Refusal::DisabledAncestorGroup));

// A window that just came forward may publish its field only after the
// first keys were typed, on a busy desktop long after its grace: an
// abbreviation typed there waits for the search as long as it goes on,
// expands once the field is found, and is refused, and told, when it is not.
class ExpansionEngineFieldSearchTest : public ExpansionEngineTest, public ::testing::WithParamInterface<bool>
{
protected:
    ExpansionEngineFieldSearchTest() { fieldSearchGrace = std::chrono::milliseconds(50); }
};

TEST_P(ExpansionEngineFieldSearchTest, AnAbbreviationWaitsForTheFieldOfAJustActivatedWindow)
{
    const bool isFound = GetParam();
    provider.focus(std::nullopt);
    provider.searchFocusOf(editorProcess);

    type(QStringLiteral(";sig"));
    waitPastTimersDue(fieldSearchGrace * 4);
    EXPECT_TRUE(notifier.shown.isEmpty()) << "nothing is told while the field is searched for";
    EXPECT_EQ(useCount(sig), 0);
    if (isFound)
        provider.focus(FakeAccessibilityProvider::textField(1, editorProcess));
    provider.searchFocusOf(0);
    // The expansion goes on at its next look.
    EXPECT_TRUE(waitUntil([&] { return isFound ? useCount(sig) == 1 : !notifier.shown.isEmpty(); }));
    waitUntilIdle();

    EXPECT_EQ(useCount(sig), isFound ? 1 : 0);
    EXPECT_EQ(
        log.line(), isFound ? QStringLiteral("write \"best regards\" · BS×4 · ^V · restore \"mine\"") : QString());
    EXPECT_EQ(notifier.shown.contains(QStringLiteral("unseen Editor")), !isFound);
}

INSTANTIATE_TEST_SUITE_P(FoundOrNot, ExpansionEngineFieldSearchTest, ::testing::Bool());

// A field whose application did not tell its role in time may be a password
// field: an abbreviation typed there waits for the role, asked again, and
// expands only in a field that turns out ordinary; a password field gets
// nothing and keeps none of its keys, and a role never told is refused, and
// told, like any focus that cannot be seen.
enum class LateRole { Text, Password, Never };

class ExpansionEngineLateRoleTest : public ExpansionEngineTest, public ::testing::WithParamInterface<LateRole>
{ };

TEST_P(ExpansionEngineLateRoleTest, AnAbbreviationWaitsForTheRoleOfAFieldThatToldNone)
{
    const LateRole answer = GetParam();
    const AccessibleElement untold = AccessibleElement::withUntoldRole(3, {}, editorProcess);
    provider.focus(untold);

    type(QStringLiteral(";sig"));
    EXPECT_EQ(provider.roleQuestions, QList<quint64> {3}) << "the role is asked again, once";
    EXPECT_TRUE(notifier.shown.isEmpty()) << "nothing is told while the role is asked";
    EXPECT_EQ(useCount(sig), 0) << "nothing expands before the role is told";
    switch (answer) {
    case LateRole::Text:
        provider.answerRole(FakeAccessibilityProvider::textField(3, editorProcess));
        break;
    case LateRole::Password:
        provider.answerRole(FakeAccessibilityProvider::passwordField(3, editorProcess));
        break;
    case LateRole::Never:
        provider.answerNoRole(3);
        break;
    }
    EXPECT_TRUE(waitUntil([&] {
        return answer == LateRole::Text ? useCount(sig) == 1
                                        : answer == LateRole::Password || !notifier.shown.isEmpty();
    }));
    waitUntilIdle();
    // Typed on after the answer, the abbreviation forms again only where
    // the keys are kept.
    typeAndSettle(QStringLiteral(" ;sig"));

    const int expected = answer == LateRole::Text ? 2 : 0;
    EXPECT_EQ(useCount(sig), expected);
    EXPECT_EQ(history.calls.isEmpty(), expected == 0);
    EXPECT_EQ(notifier.shown.contains(QStringLiteral("unseen Editor")), answer == LateRole::Never);
    EXPECT_EQ(provider.roleQuestions, QList<quint64> {3});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpansionEngineLateRoleTest, ::testing::Values(LateRole::Text, LateRole::Password, LateRole::Never));

// A shortcut pressed right after the delimiter grabs the keyboard before the
// expansion starts: the abbreviation was typed into the field all the same.
// While the grab holds, nothing is typed and the expansion is copied with the
// notice; it is never dropped without a word.
TEST_F(ExpansionEngineTest, AGrabBegunAfterTheDelimiterCopiesTheExpansion)
{
    constexpr quint64 editorWindow = 5;
    workspace.activate(
        RunningApplication {editorBundleId, QStringLiteral("Editor"), editorProcess, false, editorWindow});
    keys.focusedWindow = editorWindow;
    type(QStringLiteral("btwx"));
    workspace.setKeyboardGrabbed(true);
    typeAndSettle(QStringLiteral(" "));

    EXPECT_EQ(useCount(btw), 1);
    EXPECT_EQ(log.line(), QStringLiteral("write \"by the way \""));
    ASSERT_TRUE(waitUntil([this] { return !notifier.shown.isEmpty(); }));
    EXPECT_EQ(notifier.shown, QStringList({"btwx subtle copied"}));
    workspace.setKeyboardGrabbed(false);
}

// An application that never asks for the paste, not even by the late
// limit, leaves the abbreviation deleted and nothing in its place: the
// expansion stays on the clipboard, never what it held before, and the
// notice says it was copied.
TEST_F(ExpansionEngineTest, APasteNeverTakenStaysOnTheClipboardWithTheNotice)
{
    pasteboard.fetchesAtOnce = false;
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_TRUE(waitUntil(
        [this] { return notifier.shown.size() == 2; }, SelectionRestore::lateFetchLimit + std::chrono::seconds(10)));
    EXPECT_EQ(notifier.shown, QStringList({";sig subtle", ";sig subtle copied"}));
    EXPECT_EQ(log.line(), QStringLiteral("write \"best regards\" · BS×4 · ^V"));
    EXPECT_EQ(pasteboard.content(Pasteboard::Selection::clipboard),
        markedAsPaste(plainTextContent(QStringLiteral("best regards"))));
    EXPECT_EQ(useCount(sig), 1);
}

// Keys and focus changes come in recordings of their own, read apart: keys
// recorded just before another program took the keyboard may still wait in
// theirs when the grab is told. They went into the field and are judged so;
// keys typed once the grab holds go to the grab and are not taken.
TEST_F(ExpansionEngineTest, KeysRecordedBeforeAGrabAreJudgedBeforeIt)
{
    constexpr quint64 editorWindow = 5;
    workspace.activate(
        RunningApplication {editorBundleId, QStringLiteral("Editor"), editorProcess, false, editorWindow});
    keys.focusedWindow = editorWindow;
    for (const QChar key : QStringLiteral(";sig"))
        taps.lastTap->queueKey(0, QString(key));
    workspace.setKeyboardGrabbed(true);
    monitor->drain();
    waitUntilIdle();

    EXPECT_EQ(useCount(sig), 1);
    ASSERT_TRUE(waitUntil([this] { return !notifier.shown.isEmpty(); }));
    EXPECT_EQ(notifier.shown, QStringList({";sig subtle copied"}));

    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(useCount(sig), 1);
    workspace.setKeyboardGrabbed(false);
}

TEST_F(ExpansionEngineTest, ThePasswordSettingLetsExpansionIntoAnyField)
{
    changeSettings([](AppSettings &s) { s.expandInPasswordFields = true; });
    provider.focus(FakeAccessibilityProvider::passwordField(2, editorProcess));
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(useCount(sig), 1);
}

// A snippet picked in a panel or by its shortcut where its keys may not go,
// or whose paste the application never takes before its next piece: copied
// with the notice, never dropped without a word. The refusal is this pick's
// own: the abbreviation typed next is typed and told as typed.
enum class ChosenWhere { PasswordField, UnreadableFocus, KeyboardTaken, PasteNeverTaken };

struct ChosenCase
{
    const char *name;
    ChosenWhere where;
    QString expectedLog;
    CopyReason reason;
};

class ExpansionEngineChosenCopyTest : public ExpansionEngineTest, public ::testing::WithParamInterface<ChosenCase>
{ };

TEST_P(ExpansionEngineChosenCopyTest, CopiesThePickWithTheNotice)
{
    const ChosenCase &c = GetParam();
    constexpr quint64 editorWindow = 5;
    workspace.activate(
        RunningApplication {editorBundleId, QStringLiteral("Editor"), editorProcess, false, editorWindow});
    keys.focusedWindow = editorWindow;
    Snippet chosen = sig;
    switch (c.where) {
    case ChosenWhere::PasswordField:
        provider.focus(FakeAccessibilityProvider::passwordField(2, editorProcess));
        break;
    case ChosenWhere::UnreadableFocus:
        provider.focus(std::nullopt);
        break;
    case ChosenWhere::KeyboardTaken:
        workspace.setKeyboardGrabbed(true);
        break;
    case ChosenWhere::PasteNeverTaken:
        // The inserter finds it before the second piece.
        chosen = snippet(QStringLiteral(";tab"), QStringLiteral("A{{key:tab}}B"));
        store->addSnippet(chosen);
        pasteboard.fetchesAtOnce = false;
        break;
    }
    runTask(engine->activateSnippet(chosen));
    waitUntilIdle();
    EXPECT_EQ(log.line(), c.expectedLog);
    EXPECT_EQ(useCount(chosen), 1);
    ASSERT_TRUE(waitUntil([this] { return !notifier.shown.isEmpty(); }));
    EXPECT_EQ(notifier.shown, QStringList({chosen.abbreviation + QStringLiteral(" subtle copied")}));
    EXPECT_EQ(notifier.copyReasons, QList<CopyReason>({c.reason}));

    workspace.setKeyboardGrabbed(false);
    pasteboard.fetchesAtOnce = true;
    provider.focus(FakeAccessibilityProvider::textField(3, editorProcess));
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(useCount(sig), chosen.id == sig.id ? 2 : 1);
    ASSERT_TRUE(waitUntil([this] { return notifier.shown.size() == 2; }));
    EXPECT_EQ(notifier.shown.last(), QStringLiteral(";sig subtle"));
}

const QString copiedUntyped = QStringLiteral("write \"best regards\"");

INSTANTIATE_TEST_SUITE_P(Table, ExpansionEngineChosenCopyTest,
    ::testing::Values(ChosenCase {"PasswordField", ChosenWhere::PasswordField, copiedUntyped, CopyReason::chosen},
        ChosenCase {"UnreadableFocus", ChosenWhere::UnreadableFocus, copiedUntyped, CopyReason::chosen},
        ChosenCase {"KeyboardTaken", ChosenWhere::KeyboardTaken, copiedUntyped, CopyReason::chosen},
        ChosenCase {"PasteNeverTaken", ChosenWhere::PasteNeverTaken,
            QStringLiteral("write \"A\" · ^V · Tab · write \"AB\""), CopyReason::pasteNotTaken}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExpansionEngineTest, AFillInWaitsForThePanelToCloseBeforeInserting)
{
    type(QStringLiteral(";mail"));
    FillInViewModel &fillIn = engine->fillInViewModel();
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));

    // While it waits, no other expansion starts: what is typed is the
    // panel's, and a snippet chosen is copied with the notice.
    type(QStringLiteral(";sig"));
    EXPECT_EQ(log.line(), QString());
    runTask(engine->activateSnippet(sig));
    EXPECT_EQ(log.line(), QStringLiteral("write \"best regards\""));
    ASSERT_TRUE(waitUntil([this] { return !notifier.shown.isEmpty(); }));
    EXPECT_EQ(notifier.shown, QStringList({";sig subtle copied"}));
    EXPECT_EQ(notifier.copyReasons, QList<CopyReason>({CopyReason::fillInWaits}));
    EXPECT_TRUE(fillIn.isPresented()) << "the panel still waits for the user";
    log.clear();

    fillIn.fields().first()->setValue(QStringLiteral("Ann"));
    fillIn.submit();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.line(), QString()) << "nothing may reach the panel itself";
    fillIn.reportPanelClosed();
    waitUntilIdle();
    // The copy is what the user has on the clipboard now.
    EXPECT_EQ(log.line(), QStringLiteral("write \"Dear Ann,\" · BS×5 · ^V · Tab · restore \"best regards\""));
    EXPECT_EQ(useCount(mail), 1);
    EXPECT_EQ(useCount(sig), 1);
}

TEST_F(ExpansionEngineTest, ASnippetChosenWhileAnExpansionFinishesLandsAfterIt)
{
    type(QStringLiteral(";mail"));
    FillInViewModel &fillIn = engine->fillInViewModel();
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));
    fillIn.fields().first()->setValue(QStringLiteral("Ann"));
    fillIn.submit();

    // Chosen in Quick Search as the panel goes away and the mail lands.
    QCoro::Task<> chosen = engine->activateSnippet(sig);
    fillIn.reportPanelClosed();
    runTask(std::move(chosen));
    waitUntilIdle();
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"Dear Ann,\" · BS×5 · ^V · Tab · restore \"mine\" · write \"best regards\" · ^V · "
                       "restore \"mine\""));
    EXPECT_EQ(useCount(mail), 1);
    EXPECT_EQ(useCount(sig), 1);
}

// A snippet chosen and an abbreviation completed while an expansion is
// inserted land after it, one after the other, in the order they came.
TEST_F(ExpansionEngineTest, ExpansionsThatComeWhileOneIsInsertedLandInTheOrderTheyCame)
{
    type(QStringLiteral(";sig"));
    ASSERT_TRUE(engine->activeExpansionSession());
    QCoro::Task<> chosen = engine->activateSnippet(btw);
    type(QStringLiteral(" ;sig"));
    runTask(std::move(chosen));
    EXPECT_TRUE(waitUntil([&] { return useCount(sig) == 2; }));
    waitUntilIdle();
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"best regards\" · BS×4 · ^V · write \"by the way\" · ^V · restore \"mine\" · "
                       "write \"best regards\" · BS×4 · ^V · restore \"mine\""));
    EXPECT_EQ(useCount(btw), 1);
}

// A fill-in cancelled inserts nothing. One answered whose panel keeps the
// keyboard past its limit cannot be typed (the keys would reach the panel):
// it is copied with the notice, and nothing is deleted.
TEST_F(ExpansionEngineTest, AFillInCancelledInsertsNothingAndOneWhosePanelKeepsTheKeyboardIsCopied)
{
    FillInViewModel &fillIn = engine->fillInViewModel();
    type(QStringLiteral(";mail"));
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));
    fillIn.cancel();
    waitUntilIdle();
    EXPECT_EQ(log.line(), QString());
    EXPECT_EQ(useCount(mail), 0);

    type(QStringLiteral(";mail"));
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));
    fillIn.fields().first()->setValue(QStringLiteral("Ann"));
    fillIn.submit();
    waitUntilIdle();
    // Closed after its limit: no wait is left for it to resume.
    fillIn.reportPanelClosed();
    QCoreApplication::processEvents();

    EXPECT_EQ(log.line(), QStringLiteral("write \"Dear Ann,\""));
    EXPECT_EQ(useCount(mail), 1);
    ASSERT_TRUE(waitUntil([this] { return !notifier.shown.isEmpty(); }));
    EXPECT_EQ(notifier.shown, QStringList({";mail subtle copied"}));
    EXPECT_EQ(notifier.copyReasons, QList<CopyReason>({CopyReason::windowChanged}));
    log.clear();
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(useCount(sig), 1);
}

TEST_F(ExpansionEngineTest, StartsWithoutTheGrantAndWatchesKeysOnlyOnceGranted)
{
    engine->stop();
    provider.setTrustedAndNotify(false);
    const int tapsBefore = taps.createdCount;
    engine->start();
    engine->start();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(monitor->isMonitoring());

    provider.setTrustedAndNotify(true);
    engine->start();
    EXPECT_FALSE(monitor->isMonitoring()) << "a running engine is restarted by stop and start";
    engine->stop();
    engine->start();
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(taps.createdCount, tapsBefore + 1);
}

TEST_F(ExpansionEngineTest, AClickDropsADelayedMatchAndStoppingRemovesTheWatch)
{
    delaySignatureWhileTheLongerMayCome();

    type(QStringLiteral(";sig"));
    ASSERT_TRUE(detector->hasPendingExpansion());
    EXPECT_EQ(clicks.liveCount, 1);
    clicks.click();
    EXPECT_FALSE(detector->hasPendingExpansion());
    EXPECT_EQ(clicks.liveCount, 0);

    type(QStringLiteral("x;sig"));
    ASSERT_EQ(clicks.liveCount, 1);
    engine->stop();
    EXPECT_EQ(clicks.liveCount, 0);
    waitPastTimersDue(ambiguityDelay);
    EXPECT_EQ(log.line(), QString());
}

// The ambiguity delay runs on this process's clock: a key the user typed
// within it that the tap has not handed over yet still counts.
TEST_F(ExpansionEngineTest, AnExpiringAmbiguityDelayFirstReadsTheKeysTheTapStillQueues)
{
    delaySignatureWhileTheLongerMayCome();

    type(QStringLiteral(";sig"));
    ASSERT_TRUE(detector->hasPendingExpansion());
    taps.lastTap->queueKey(0, QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([this] { return !detector->hasPendingExpansion(); }));
    waitUntilIdle();

    EXPECT_EQ(log.line(), QStringLiteral("write \"two\" · BS×5 · ^V · restore \"mine\""));
}

TEST_F(ExpansionEngineTest, AChosenSnippetIsInsertedEvenWhilePausedAndCopiedWithoutTheGrant)
{
    engine->stop();
    runTask(engine->activateSnippet(sig));
    EXPECT_EQ(log.line(), QStringLiteral("write \"best regards\" · ^V · restore \"mine\""));

    log.clear();
    provider.setTrustedAndNotify(false);
    runTask(engine->activateSnippet(sig));
    EXPECT_EQ(log.line(), QStringLiteral("write \"best regards\""));
    EXPECT_EQ(useCount(sig), 2);
    // The copy is the user's own: the history is paused only for the insertion.
    EXPECT_EQ(history.calls, QStringList({"suspend", "resume best regards"}));
    ASSERT_TRUE(waitUntil([this] { return notifier.shown.size() == 2; }));
    EXPECT_EQ(notifier.shown, QStringList({";sig subtle", ";sig subtle copied"}));
}

} // namespace

namespace {

TEST_F(ExpansionEngineTest, TextTypedDuringTheInsertionFollowsTheExpansion)
{
    // Our own keys come back through the tap, as the display records them;
    // the user types "o" while the abbreviation is being deleted.
    bool typed = false;
    keys.onKeyDown = [this, &typed](SyntheticKey key) {
        if (key == SyntheticKey::backspace)
            taps.lastTap->queueKey(VirtualKeyCode::backspace);
        if (key == SyntheticKey::backspace && !std::exchange(typed, true))
            taps.lastTap->queueKey(0, QStringLiteral("o"));
    };
    typeAndSettle(QStringLiteral(";sig"));
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"best regards\" · BS×4 · write \"best regardso\" · BS · ^V · restore \"mine\""));
}

TEST_F(ExpansionEngineTest, TheKeyThatCompletesAnAbbreviationIsNotTypedAfterIt)
{
    // Through the keyboard monitor, as typing arrives in the application.
    for (const char *character : {";", "s", "i", "g"})
        taps.lastTap->pressKey(0, QString::fromLatin1(character));
    waitUntilIdle();
    EXPECT_EQ(log.line(), QStringLiteral("write \"best regards\" · BS×4 · ^V · restore \"mine\""));
}

TEST_F(ExpansionEngineTest, KeysTypedIntoTheFillInPanelAreNotTrailingText)
{
    type(QStringLiteral(";mail"));
    FillInViewModel &fillIn = engine->fillInViewModel();
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));
    taps.lastTap->queueKey(0, QStringLiteral("A"));
    fillIn.noteKeyTypedInPanel(QStringLiteral("A"));
    fillIn.fields().first()->setValue(QStringLiteral("A"));
    fillIn.submit();
    fillIn.reportPanelClosed();
    waitUntilIdle();
    EXPECT_EQ(log.line(), QStringLiteral("write \"Dear A,\" · BS×5 · ^V · Tab · restore \"mine\""));
}

// "xy" reached the application before the panel had the keyboard: deleted
// with the abbreviation, they follow the expansion.
TEST_F(ExpansionEngineTest, KeysTypedBeforeTheFillInPanelHadTheKeyboardFollowTheExpansion)
{
    type(QStringLiteral(";mail"));
    for (const char *character : {"x", "y", "A"})
        taps.lastTap->queueKey(0, QString::fromLatin1(character));
    FillInViewModel &fillIn = engine->fillInViewModel();
    ASSERT_TRUE(waitUntil([&] { return fillIn.isPresented(); }));
    fillIn.noteKeyTypedInPanel(QStringLiteral("A"));
    fillIn.noteKeyTypedInPanel(QStringLiteral("\r"));
    fillIn.fields().first()->setValue(QStringLiteral("A"));
    fillIn.submit();
    fillIn.reportPanelClosed();
    waitUntilIdle();
    EXPECT_EQ(log.line(), QStringLiteral("write \"Dear A,\" · BS×7 · ^V · Tab · write \"xy\" · ^V · restore \"mine\""));
}

// Completed while the first insertion is still under way: it expands once
// that one has ended, and the clipboard is put back once, at the end.
TEST_F(ExpansionEngineTest, AnAbbreviationCompletedDuringAnInsertionExpandsAfterIt)
{
    // Typed right after the first paste key.
    keys.onKeyDown = [this, typed = false](SyntheticKey key) mutable {
        if (key == SyntheticKey::backspace)
            taps.lastTap->queueKey(VirtualKeyCode::backspace);
        if (key != SyntheticKey::v)
            return;
        taps.lastTap->queueKey(9, QString(), KeyModifier::Control);
        if (std::exchange(typed, true))
            return;
        for (const char *character : {";", "s", "i", "g"})
            taps.lastTap->queueKey(0, QString::fromLatin1(character));
    };
    type(QStringLiteral(";sig"));
    EXPECT_TRUE(waitUntil([&] { return useCount(sig) == 2; }));
    waitUntilIdle();
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"best regards\" · BS×4 · ^V · write \"best regards\" · BS×4 · ^V · restore \"mine\""));
}

} // namespace

namespace {

// The user goes on typing the next abbreviation while the first is being
// inserted: the inserter's own Backspaces and paste chord coming back
// through the tap are no edits of the user's, so ";s", typed just before
// the paste key, and "ig", after it, still complete ";sig". (They go after
// the first expansion, and the second replaces them.)
TEST_F(ExpansionEngineTest, AbbreviationsTypedBackToBackAllExpand)
{
    keys.onKeyDown = [this, typed = false](SyntheticKey key) mutable {
        if (key == SyntheticKey::backspace)
            taps.lastTap->queueKey(VirtualKeyCode::backspace);
        if (key != SyntheticKey::v)
            return;
        const bool first = !std::exchange(typed, true);
        if (first) {
            taps.lastTap->queueKey(0, QStringLiteral(";"));
            taps.lastTap->queueKey(0, QStringLiteral("s"));
        }
        taps.lastTap->queueKey(9, QString(), KeyModifier::Control);
        if (first) {
            taps.lastTap->queueKey(0, QStringLiteral("i"));
            taps.lastTap->queueKey(0, QStringLiteral("g"));
        }
    };
    type(QStringLiteral(";sig"));
    EXPECT_TRUE(waitUntil([&] { return useCount(sig) == 2; }));
    waitUntilIdle();
    EXPECT_EQ(log.line(),
        QStringLiteral("write \"best regards\" · BS×4 · ^V · write \"best regards;sig\" · BS×16 · write \"best "
                       "regards;sig\" · ^V · write \"best regards\" · BS×4 · ^V · restore \"mine\""));
}

} // namespace
