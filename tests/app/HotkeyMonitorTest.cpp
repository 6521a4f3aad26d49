#include "ShortcutFixture.h"

#include "app/ExpansionActivity.h"
#include "app/HotkeyMonitor.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TimersDue.h"

#include <QCoreApplication>

namespace {

using namespace std::chrono_literals;

class HotkeyMonitorTest : public ShortcutFixture
{
protected:
    void SetUp() override
    {
        ShortcutFixture::SetUp();
        loadLibrary({});
        monitor = std::make_unique<HotkeyMonitor>(
            HotkeyMonitor::Collaborators {grabber, registry, *library->settings, *accessibility, testClock()});
        monitor->setHandler([this] { ++fired; });
    }

    void TearDown() override
    {
        monitor.reset();
        ShortcutFixture::TearDown();
    }

    // Presses and lets the queued handler run.
    void pressAndSettle(quint16 keyCode, quint64 modifiers)
    {
        press(keyCode, modifiers);
        QCoreApplication::processEvents();
    }

    void changeShortcut(const QString &key, quint64 modifiers)
    {
        AppSettings settings = library->settings->settings();
        settings.globalSearchShortcut = KeyboardShortcut {key, modifiers};
        library->settings->setSettings(settings);
    }

    std::unique_ptr<HotkeyMonitor> monitor;
    int fired = 0;
};

TEST_F(HotkeyMonitorTest, TheDefaultShortcutIsGrabbedOnceAndFiresOnTheNextLoopTurn)
{
    monitor->startMonitoring();
    monitor->startMonitoring();
    ASSERT_TRUE(monitor->isMonitoring());
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyT, commandShift)}));
    EXPECT_EQ(grabber.grabCount, 1);
    press(keyT, commandShift);
    EXPECT_EQ(fired, 0) << "the handler runs after the press is handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

// An expansion the test starts and ends, counting the monitor's looks.
class ScriptedExpansions final : public ExpansionActivity
{
public:
    bool isUnderway() const override
    {
        ++looks;
        return underway;
    }
    void set(bool isUnderway)
    {
        underway = isUnderway;
        emit underwayChanged();
    }

    bool underway = false;
    mutable int looks = 0;
};

// A press right after an abbreviation reaches the handler once the
// expansion has ended, the keys typed before it decided on first: the panel
// it opens would take the keyboard from under the expansion. The monitor
// waits for the end to be told, without a timer waking it meanwhile.
TEST_F(HotkeyMonitorTest, APressDuringAnExpansionReachesTheHandlerAfterIt)
{
    ScriptedExpansions expansions;
    monitor = std::make_unique<HotkeyMonitor>(HotkeyMonitor::Collaborators {.grabber = grabber,
        .registry = registry,
        .settings = *library->settings,
        .accessibility = *accessibility,
        .clock = testClock(),
        .catchUpOnTyping = [&] { expansions.underway = true; },
        .expansions = &expansions});
    monitor->setHandler([this] { ++fired; });
    monitor->startMonitoring();
    press(keyT, commandShift);
    ASSERT_TRUE(waitUntil([&] { return expansions.looks == 1; }));
    waitPastTimersDue(100ms);
    EXPECT_EQ(expansions.looks, 1) << "looked again although nothing changed";
    EXPECT_EQ(fired, 0);

    // One expansion ends and the next, completed meanwhile, begins.
    expansions.set(true);
    ASSERT_TRUE(waitUntil([&] { return expansions.looks == 2; }));
    EXPECT_EQ(fired, 0);

    expansions.set(false);
    EXPECT_TRUE(waitUntil([&] { return fired == 1; }));
    expansions.set(false);
    waitPastTimersDue(0ms);
    EXPECT_EQ(fired, 1) << "one press, one call";
}

struct DecisionCase
{
    const char *name;
    quint16 keyCode;
    quint64 flags;
    bool fires;
};

class HotkeyMonitorDecisions : public HotkeyMonitorTest, public ::testing::WithParamInterface<DecisionCase>
{ };

TEST_P(HotkeyMonitorDecisions, MatchTheShortcutOnShiftControlOptionCommandAndTheHighBits)
{
    monitor->startMonitoring();
    EXPECT_EQ(monitor->handleKeyDown(GetParam().keyCode, GetParam().flags), GetParam().fires);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, GetParam().fires ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, HotkeyMonitorDecisions,
    ::testing::Values(DecisionCase {"exact", 17, 0x120000, true}, DecisionCase {"capsLock", 17, 0x130000, true},
        DecisionCase {"functionAndKeypad", 17, 0x920000, true}, DecisionCase {"withAlt", 17, 0x1A0000, false},
        DecisionCase {"withoutShift", 17, 0x100000, false}, DecisionCase {"otherKey", 1, 0x120000, false},
        DecisionCase {"highBit", 17, 0x1000000 | 0x120000, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HotkeyMonitorTest, PressesWithinThreeTenthsOfTheLastAcceptedOneAreSwallowedWithoutFiring)
{
    monitor->startMonitoring();
    pressAndSettle(keyT, commandShift);
    advance(200ms);
    EXPECT_TRUE(monitor->handleKeyDown(keyT, commandShift)) << "swallowed all the same";
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    advance(110ms);
    pressAndSettle(keyT, commandShift);
    EXPECT_EQ(fired, 2) << "the window runs from the last accepted press, not the last press";
    advance(290ms);
    pressAndSettle(keyT, commandShift);
    EXPECT_EQ(fired, 2);
}

TEST_F(HotkeyMonitorTest, ARecorderTakesTheGrabAwayUntilItEnds)
{
    monitor->startMonitoring();
    registry.addRecorder();
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_FALSE(monitor->handleKeyDown(keyT, commandShift));
    registry.removeRecorder();
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(keyT, commandShift)}));
    pressAndSettle(keyT, commandShift);
    EXPECT_EQ(fired, 1);
}

TEST_F(HotkeyMonitorTest, AChangedSettingMovesTheGrabWithoutARestart)
{
    monitor->startMonitoring();
    changeShortcut(u"space"_qs, controlOption);
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(49, controlOption)}));
    pressAndSettle(49, controlOption);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(registry.owner(49, controlOption),
        std::optional<HotkeyCollisionRegistry::Owner>(HotkeyCollisionRegistry::GlobalSearch {}));
    EXPECT_FALSE(registry.owner(keyT, commandShift));
}

TEST_F(HotkeyMonitorTest, AShortcutWithoutCommandControlOrOptionTakesNothing)
{
    changeShortcut(u"t"_qs, ModifierFlags::Shift);
    monitor->startMonitoring();
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_FALSE(monitor->handleKeyDown(keyT, ModifierFlags::Shift));
}

TEST_F(HotkeyMonitorTest, ACombinationAnotherProgramHoldsIsLoggedAndToldUntilANewChoiceIsGrabbed)
{
    grabber.heldElsewhere.insert(combination(keyT, commandShift));
    const LogCapture log;
    int refusalChanges = 0;
    QObject::connect(monitor.get(), &GlobalShortcutGrab::grabRefusalChanged, [&] { ++refusalChanges; });
    monitor->startMonitoring();
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_EQ(log.messages(u"HotkeyMonitor"_qs),
        QStringList({u"Cannot grab the Quick Search shortcut: Super+Shift+T is used by another program."_qs}));
    EXPECT_EQ(monitor->grabRefusal(), u"Super+Shift+T is used by another program."_qs);
    EXPECT_EQ(refusalChanges, 1);
    EXPECT_FALSE(registry.owner(keyT, commandShift)) << "no longer routed to Quick Search";

    // A recording in between gives nothing back and tries the same again.
    registry.addRecorder();
    registry.removeRecorder();
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_TRUE(monitor->grabRefusal());

    changeShortcut(u"space"_qs, controlOption);
    EXPECT_TRUE(monitor->isMonitoring()) << "the new choice is grabbed at once";
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({combination(49, controlOption)}));
    EXPECT_FALSE(monitor->grabRefusal());
    pressAndSettle(49, controlOption);
    EXPECT_EQ(fired, 1);

    changeShortcut(u"t"_qs, commandShift);
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_TRUE(grabber.grabbed().isEmpty()) << "the refused choice keeps nothing";
    grabber.heldElsewhere.clear();
    monitor->startMonitoring();
    EXPECT_TRUE(monitor->isMonitoring()) << "a later start tries again";
    EXPECT_FALSE(monitor->grabRefusal());
}

// While a recorder records, a press that another program's grab keeps from
// it is told; other presses and our own claims are left as they were.
TEST_F(HotkeyMonitorTest, WhileRecordingACombinationAnotherProgramHoldsIsTold)
{
    FakeKeyEventTapFactory taps;
    monitor = std::make_unique<HotkeyMonitor>(HotkeyMonitor::Collaborators {.grabber = grabber,
        .registry = registry,
        .settings = *library->settings,
        .accessibility = *accessibility,
        .clock = testClock(),
        .keyTaps = taps.function()});
    monitor->startMonitoring();
    QStringList told;
    QObject::connect(monitor.get(), &GlobalShortcutGrab::combinationTakenElsewhere,
        [&](const QString &refusal) { told << refusal; });
    const HotkeyCombination snippets = combination(49, controlOption);
    ASSERT_FALSE(grabber.claim(snippets));
    grabber.heldElsewhere.insert(combination(16, commandShift));
    EXPECT_FALSE(taps.lastTap) << "no tap while nobody records";

    registry.addRecorder();
    ASSERT_TRUE(taps.lastTap);
    const auto modifiers = [](quint64 flags) { return KeyModifiers::fromInt(quint32(flags)); };
    taps.lastTap->pressKey(16, {}, modifiers(commandShift));
    EXPECT_EQ(told, QStringList {u"Super+Shift+Y is used by another program."_qs});
    taps.lastTap->pressKey(17, {}, modifiers(ModifierFlags::Control | ModifierFlags::Option));
    taps.lastTap->pressKey(49, {}, modifiers(controlOption));
    taps.lastTap->pressKey(16, u"y"_qs, modifiers(ModifierFlags::Shift));
    EXPECT_EQ(told.size(), 1) << "free, our own, or no shortcut at all";
    EXPECT_EQ(grabber.grabbed(), QSet<HotkeyCombination>({snippets})) << "trial claims are given back";
    EXPECT_EQ(grabber.claimCount(snippets), 1);

    registry.removeRecorder();
    EXPECT_FALSE(taps.lastTap) << "the tap goes with the recording";
    EXPECT_TRUE(grabber.grabbed().contains(combination(keyT, commandShift))) << "the shortcut is grabbed again";
}

TEST_F(HotkeyMonitorTest, WithoutTheGrantNothingIsGrabbed)
{
    provider.trusted = false;
    accessibility = std::make_unique<AccessibilityService>(provider);
    monitor = std::make_unique<HotkeyMonitor>(
        HotkeyMonitor::Collaborators {grabber, registry, *library->settings, *accessibility, testClock()});
    const LogCapture log;
    monitor->startMonitoring();
    EXPECT_FALSE(monitor->isMonitoring());
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_EQ(log.messages(u"HotkeyMonitor"_qs),
        QStringList(
            {u"Cannot start hotkey monitoring: accessibility is off in this session, or the X display lacks RECORD or XTEST"_qs}));
}

TEST_F(HotkeyMonitorTest, StoppingReleasesTheGrabAndTheRouteToQuickSearch)
{
    const QUuid snippet = QUuid::createUuid();
    registry.updateSnippetOwners({{snippet, {keyT, commandShift}}});
    monitor->startMonitoring();
    EXPECT_EQ(registry.owner(keyT, commandShift),
        std::optional<HotkeyCollisionRegistry::Owner>(HotkeyCollisionRegistry::GlobalSearch {}));
    monitor->stopMonitoring();
    EXPECT_TRUE(grabber.grabbed().isEmpty());
    EXPECT_EQ(registry.owner(keyT, commandShift), std::optional<HotkeyCollisionRegistry::Owner>(snippet));
}

} // namespace
