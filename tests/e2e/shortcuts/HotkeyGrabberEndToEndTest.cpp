#include "app/HotkeyCollisionRegistry.h"
#include "app/HotkeyMonitor.h"
#include "app/ShortcutRecordingSession.h"
#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/linux/X11HotkeyGrabber.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/TypingTarget.h"
#include "ui/panels/GlobalShortcutRecorderView.h"

#include <QCoreApplication>
#include <QLabel>

#include <iostream>

// Xlib's macros clash with Qt's names: the desktop fixture, which brings
// X11, comes last.
#include "OpenboxTest.h"

#include <X11/keysym.h>

namespace {

// The Quick Search shortcut monitor on the real grabber, with the typing
// target as the active application of an openbox desktop.
class HotkeyGrabberEndToEndTest : public OpenboxTestOn<IsolatedDataTest>
{
protected:
    void SetUp() override
    {
        OpenboxTestOn::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        target = std::make_unique<TypingTarget>(session);
        ASSERT_TRUE(target->startFailure().isEmpty()) << target->startFailure().toStdString();
        ASSERT_TRUE(focusTarget(*target, QStringLiteral("textField")));
        keyT = XKeysymToKeycode(display, XK_t);

        grabber = X11HotkeyGrabber::create();
        ASSERT_TRUE(grabber);
        provider.trusted = true;
        accessibility = std::make_unique<AccessibilityService>(provider);
        library = std::make_unique<LoadedLibraryStores>(QList<Snippet> {});
        ASSERT_TRUE(library->loaded);
        monitor = std::make_unique<HotkeyMonitor>(HotkeyMonitor::Collaborators {
            *grabber, registry, *library->settings, *accessibility, [this] { return now; }});
        monitor->setHandler([this] { ++fired; });
    }

    void TearDown() override
    {
        monitor.reset();
        library.reset();
        grabber.reset();
        target.reset();
        OpenboxTestOn::TearDown();
    }

    void key(const QString &keys) { run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

    qsizetype pressesOfT() const { return target->keys().count(keyT); }

    // Super+Alt+Shift+T is no shortcut: once the target has it, every key
    // sent before it has been dealt with.
    bool targetReceivesTheNextT()
    {
        const qsizetype before = pressesOfT();
        key(QStringLiteral("super+alt+shift+t"));
        return waitUntil([&] { return pressesOfT() == before + 1; });
    }

    quint32 keyT = 0;
    std::unique_ptr<TypingTarget> target;
    std::unique_ptr<X11HotkeyGrabber> grabber;
    HotkeyCollisionRegistry registry;
    FakeAccessibilityProvider provider;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<LoadedLibraryStores> library;
    std::unique_ptr<HotkeyMonitor> monitor;
    int fired = 0;
    std::chrono::steady_clock::time_point now;
};

TEST_F(HotkeyGrabberEndToEndTest, SuperShiftTFiresOnceAndReachesNoApplicationWhateverLocksAreOn)
{
    monitor->startMonitoring();
    ASSERT_TRUE(monitor->isMonitoring());
    int expected = 0;
    for (const QString &lock : {QString(), u"Caps_Lock"_qs, u"Num_Lock"_qs}) {
        if (!lock.isEmpty())
            key(lock);
        key(QStringLiteral("super+shift+t"));
        ++expected;
        EXPECT_TRUE(waitUntil([&] { return fired == expected; })) << "lock " << lock.toStdString();
        ASSERT_TRUE(targetReceivesTheNextT());
        EXPECT_EQ(pressesOfT(), expected) << "only the combinations that are no shortcut arrive";
        if (!lock.isEmpty())
            key(lock);
        // Past the debounce, which would swallow the next press.
        now += std::chrono::seconds(1);
    }
    EXPECT_EQ(fired, 3);
}

// A press that comes while the grabber waits for the server's answer to
// something else (another claim, a release, the keys of a new keyboard
// mapping) is queued by Xlib instead of waiting on the socket: it fires all
// the same.
TEST_F(HotkeyGrabberEndToEndTest, APressThatComesDuringAnotherClaimFires)
{
    monitor->startMonitoring();
    ASSERT_TRUE(monitor->isMonitoring());
    // Dealt with by the server before this thread's event loop turns again.
    key(QStringLiteral("super+shift+t"));
    const HotkeyCombination superShiftY = HotkeyCombination::of(16, KeyModifier::Command | KeyModifier::Shift);
    ASSERT_FALSE(grabber->claim(superShiftY));
    grabber->release(superShiftY);
    EXPECT_TRUE(waitUntil([&] { return fired == 1; }));
}

class TakenCombination : public HotkeyGrabberEndToEndTest, public ::testing::WithParamInterface<bool>
{ };

// Another client holds Super+Shift+T, or only its Num Lock variant: the
// monitor logs and stays idle, and keeps none of the variants it got.
TEST_P(TakenCombination, IsLoggedAndLeavesNoGrabBehind)
{
    Display *other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const unsigned int mask = Mod4Mask | ShiftMask | (GetParam() ? Mod2Mask : 0);
    XGrabKey(other, int(keyT), mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    {
        const LogCapture log;
        monitor->startMonitoring();
        EXPECT_FALSE(monitor->isMonitoring());
        EXPECT_EQ(log.messages(u"HotkeyMonitor"_qs),
            QStringList({u"Cannot grab the Quick Search shortcut: Super+Shift+T is used by another program."_qs}));
    }
    XUngrabKey(other, int(keyT), mask, DefaultRootWindow(other));
    XCloseDisplay(other);
    const qsizetype before = pressesOfT();
    key(QStringLiteral("super+shift+t"));
    EXPECT_TRUE(waitUntil([&] { return pressesOfT() == before + 1; })) << "a variant stayed grabbed";
    EXPECT_EQ(fired, 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, TakenCombination, ::testing::Values(false, true),
    [](const auto &info) { return std::string(info.param ? "numLockVariant" : "wholeCombination"); });

// The recorder of the preferences tells the desktop's refusal, and a new
// choice recorded there is grabbed at once, without a restart.
TEST_F(HotkeyGrabberEndToEndTest, ARefusedShortcutIsToldAndANewChoiceIsGrabbedAtOnce)
{
    Display *other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    XGrabKey(other, int(keyT), Mod4Mask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    monitor->startMonitoring();
    EXPECT_FALSE(monitor->isMonitoring());

    GlobalShortcutRecorderView recorder(
        {*library->settings, *library->store, [](quint16) { return std::optional<QString>(); }, monitor.get()},
        std::make_unique<ShortcutRecordingSession>(registry));
    recorder.resize(360, recorder.sizeHint().height());
    recorder.show();
    const auto *warning = recorder.findChild<QLabel *>(u"global-search-shortcut-warning-text"_qs);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isVisibleTo(&recorder));
    EXPECT_EQ(warning->text(), u"Super+Shift+T is used by another program."_qs);
    const QString path = QCoreApplication::applicationDirPath() + u"/global-shortcut-refused.png"_qs;
    EXPECT_TRUE(recorder.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << std::endl;

    recorder.model().startRecording(nullptr);
    KeyEvent superShiftY;
    superShiftY.keyCode = 16;
    superShiftY.modifiers = KeyModifier::Command | KeyModifier::Shift;
    recorder.model().handleKeyDown(superShiftY);
    EXPECT_TRUE(monitor->isMonitoring());
    EXPECT_FALSE(warning->isVisibleTo(&recorder));
    key(QStringLiteral("super+shift+y"));
    EXPECT_TRUE(waitUntil([&] { return fired == 1; })) << "the new choice is grabbed";

    XUngrabKey(other, int(keyT), Mod4Mask | ShiftMask, DefaultRootWindow(other));
    XCloseDisplay(other);
}

} // namespace
