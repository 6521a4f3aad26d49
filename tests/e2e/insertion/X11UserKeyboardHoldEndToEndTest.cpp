// Qt's headers must come before Xlib's macros: the synthesizer's and the
// desktop fixture first.
#include "platform/linux/X11KeySynthesizer.h"

#include "e2e/KeyRecordingDesktopTest.h"

#include "e2e/DisplayKeyboard.h"
#include "e2e/KeysDown.h"
#include "platform/linux/X11UserKeyboardHold.h"
#include "testsupport/TestTimeScale.h"

#include <QHash>
#include <QList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Taken = UserKeyboardHold::Taken;

// A window of the test's own with the keyboard focus, and the display's own
// keyboard typing into it: the keys as an application gets them.
class X11UserKeyboardHoldEndToEndTest : public KeyRecordingDesktopTest
{
protected:
    void SetUp() override
    {
        KeyRecordingDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        keyboard = std::make_unique<DisplayKeyboard>(display);
        // Repeats that start early and come fast, so that a short hold meets many.
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &repeatDelay, &repeatInterval);
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, 60, 20);
        XSync(display, False);
        hold = X11UserKeyboardHold::create();
        ASSERT_TRUE(hold);
    }

    void TearDown() override
    {
        hold.reset();
        keyboard.reset();
        if (display)
            XkbSetAutoRepeatRate(display, XkbUseCoreKbd, repeatDelay, repeatInterval);
        KeyRecordingDesktopTest::TearDown();
    }

    bool readUntil(const std::function<bool()> &condition) { return window->readUntil(condition); }
    const QList<TypedKey> &typed() const { return window->typed(); }

    bool receivedPress(KeySym symbol)
    {
        return readUntil([&] { return typed().contains(TypedKey {code(symbol), true}); });
    }

    qsizetype pressesOf(KeySym symbol) const { return typed().count(TypedKey {code(symbol), true}); }

    bool untilNoKeyIsDown()
    {
        return readUntil([&] { return keysDown(display).isEmpty(); });
    }

    void tap(KeySym symbol)
    {
        keyboard->send(code(symbol), true);
        keyboard->send(code(symbol), false);
    }

    std::unique_ptr<DisplayKeyboard> keyboard;
    unsigned int repeatDelay = 660;
    unsigned int repeatInterval = 40;
    std::unique_ptr<X11UserKeyboardHold> hold;
};

// The space is down when the hold starts and let go during it: the core
// keyboard, which still has it down, would repeat it into the window until
// the hold ends. From the hold on, the window sees no press of it, only its
// release, then what was typed during the hold. (On a loaded machine the
// space may repeat before the hold is taken, as any key held that long does.)
TEST_F(X11UserKeyboardHoldEndToEndTest, AKeyDownWhenTheHoldStartsDoesNotRepeat)
{
    keyboard->send(code(XK_space), true);
    ASSERT_TRUE(receivedPress(XK_space));
    ASSERT_EQ(hold->take(600ms), Taken::held);
    window->readWhatHasCome();
    const qsizetype pressesBeforeTheHold = pressesOf(XK_space);
    tap(XK_a);
    keyboard->send(code(XK_space), false);
    ASSERT_TRUE(receivedPress(XK_a)) << "the hold outlived its ceiling";
    ASSERT_TRUE(readUntil([&] { return typed().contains(TypedKey {code(XK_a), false}); }));
    EXPECT_EQ(pressesOf(XK_space), pressesBeforeTheHold);
    EXPECT_LT(typed().lastIndexOf(TypedKey {code(XK_space), false}), typed().indexOf(TypedKey {code(XK_a), true}))
        << "the space went up only after the hold";
    EXPECT_TRUE(untilNoKeyIsDown());
}

// The key that ended an abbreviation (a space) may still be down when the
// insertion types the same key: pressed before the hold, or typed back by
// the hold before with its release held by this one. The core keyboard has
// it down, and the server drops the press of a key that is down already.
// Ours reaches the window all the same, once, before the keys the hold
// types back.
TEST_F(X11UserKeyboardHoldEndToEndTest, OurPressOfAKeyStillDownReachesTheWindow)
{
    const std::unique_ptr<X11KeySynthesizer> keys = X11KeySynthesizer::create();
    ASSERT_TRUE(keys && keys->prepare({SyntheticKey::space}));
    for (const bool typedBackByTheLastHold : {false, true}) {
        if (typedBackByTheLastHold) {
            ASSERT_EQ(hold->take(5s), Taken::held);
            keyboard->send(code(XK_space), true);
            hold->release();
        } else {
            keyboard->send(code(XK_space), true);
        }
        ASSERT_TRUE(receivedPress(XK_space));
        ASSERT_EQ(hold->take(5s), Taken::held);
        if (typedBackByTheLastHold)
            keyboard->send(code(XK_space), false);
        window->readWhatHasCome();
        const qsizetype pressesBeforeOurs = pressesOf(XK_space);
        const qsizetype typedBefore = typed().size();
        ASSERT_TRUE(keys->sendPresses(SyntheticKey::space, 1, 0ms));
        tap(XK_a);
        hold->release();
        ASSERT_TRUE(readUntil([&] { return typed().mid(typedBefore).contains(TypedKey {code(XK_a), true}); }));
        EXPECT_EQ(pressesOf(XK_space), pressesBeforeOurs + 1)
            << "typed back by the last hold: " << typedBackByTheLastHold;
        if (!typedBackByTheLastHold)
            keyboard->send(code(XK_space), false);
        EXPECT_TRUE(untilNoKeyIsDown());
    }
}

// The ceiling passes on the hold's own thread: the caller never lets go.
// Held keys are typed once, in order.
TEST_F(X11UserKeyboardHoldEndToEndTest, TheCeilingEndsTheHoldWithoutTheCaller)
{
    const auto taken = Clock::now();
    ASSERT_EQ(hold->take(300ms), Taken::held);
    for (const KeySym symbol : {XK_a, XK_b, XK_c})
        tap(symbol);
    ASSERT_TRUE(receivedPress(XK_c));
    EXPECT_GE(Clock::now() - taken, 300ms) << "let go before the ceiling";
    const QList<TypedKey> expected {
        {code(XK_a), true}, {code(XK_a), false}, {code(XK_b), true}, {code(XK_b), false}, {code(XK_c), true}};
    EXPECT_EQ(typed().mid(0, 5), expected);
    EXPECT_TRUE(untilNoKeyIsDown());
}

// As the hold ends it reads which keys are down on the user's keyboards,
// looks for held keys once more and types back what it held. A key the user
// types just before that is still the hold's: it reaches the window after
// the held one, never ahead of it.
TEST_F(X11UserKeyboardHoldEndToEndTest, AKeyTypedAsTheHoldEndsFollowsTheKeysItHeld)
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> own(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(own);
    DisplayKeyboard typist(own.get());
    const KeyCode late = code(XK_b);
    hold->setBeforeTypingHeldKeysForTests([&] {
        typist.send(late, true);
        typist.send(late, false);
        // The server has the key before the hold types anything back.
        XSync(own.get(), False);
    });
    EXPECT_EQ(hold->take(5s), Taken::held);
    tap(XK_a);
    // Held before the hold ends.
    XSync(display, False);
    hold->release();
    ASSERT_TRUE(readUntil([&] { return typed().contains(TypedKey {late, false}); }));
    const QList<TypedKey> expected {{code(XK_a), true}, {code(XK_a), false}, {late, true}, {late, false}};
    EXPECT_EQ(typed(), expected);
    EXPECT_TRUE(untilNoKeyIsDown());
}

// Control is pressed during the hold and let go after its end: the replayed
// press goes up on our keyboard then, not at the next hold.
TEST_F(X11UserKeyboardHoldEndToEndTest, AKeyPressedDuringTheHoldGoesUpWhenTheUserLetsItGo)
{
    ASSERT_EQ(hold->take(5s), Taken::held);
    keyboard->send(code(XK_Control_L), true);
    hold->release();
    ASSERT_TRUE(receivedPress(XK_Control_L));
    keyboard->send(code(XK_Control_L), false);
    EXPECT_TRUE(untilNoKeyIsDown()) << "a key stayed down after the user let it go";
    // The next press of the key reaches the window as a press again.
    tap(XK_Control_L);
    EXPECT_TRUE(readUntil([&] { return pressesOf(XK_Control_L) == 2; }));
}

// Shift is down when the hold starts and let go during it, after "z" was
// typed: its release cannot wait (it is down on the core keyboard), yet "z"
// still reaches the window with Shift, and the key after the release without.
TEST_F(X11UserKeyboardHoldEndToEndTest, AModifierLetGoDuringTheHoldStillAppliesToTheKeysTypedUnderIt)
{
    keyboard->send(code(XK_Shift_L), true);
    ASSERT_TRUE(receivedPress(XK_Shift_L));
    ASSERT_EQ(hold->take(5s), Taken::held);
    tap(XK_z);
    keyboard->send(code(XK_Shift_L), false);
    tap(XK_x);
    hold->release();
    ASSERT_TRUE(receivedPress(XK_x));
    EXPECT_TRUE(window->modifiersAtPress(code(XK_z)) & ShiftMask) << "z came without Shift";
    EXPECT_FALSE(window->modifiersAtPress(code(XK_x)) & ShiftMask) << "x came with Shift";
    EXPECT_TRUE(untilNoKeyIsDown());
}

// Shift is down when the hold starts, and the inserter lets it go on the
// core keyboard so that its own keys come without it; the user still holds
// it when the hold ends: "z", typed under it, reaches the window with Shift,
// and Shift goes up once the user lets it go.
TEST_F(X11UserKeyboardHoldEndToEndTest, AModifierStillHeldAtTheEndAppliesToTheKeysTypedUnderIt)
{
    keyboard->send(code(XK_Shift_L), true);
    ASSERT_TRUE(receivedPress(XK_Shift_L));
    ASSERT_EQ(hold->take(5s), Taken::held);
    XTestFakeKeyEvent(display, code(XK_Shift_L), False, CurrentTime);
    XSync(display, False);
    tap(XK_z);
    hold->release();
    ASSERT_TRUE(receivedPress(XK_z));
    EXPECT_TRUE(window->modifiersAtPress(code(XK_z)) & ShiftMask) << "z came without Shift";
    keyboard->send(code(XK_Shift_L), false);
    EXPECT_TRUE(untilNoKeyIsDown());
}

// The user types on, key over key, while holds start and end: every press
// reaches the window once and in the order typed, whether a hold had it or
// not, and whenever it came as a hold ended (on a loaded machine a key can
// reach the hold as its grabs end, with the next key close behind).
TEST_F(X11UserKeyboardHoldEndToEndTest, KeysTypedOnAcrossTheHoldsEndsKeepTheirOrder)
{
    constexpr int letters = 26;
    constexpr int holds = 20;
    // A typist stalled on a loaded machine holds a key past the fixture's
    // short repeat delay, and the keyboard rightly repeats it: repeats are
    // off here (the hold's own part in repeats has its test above).
    XkbChangeEnabledControls(display, XkbUseCoreKbd, XkbRepeatKeysMask, 0);
    XSync(display, False);
    std::atomic<int> pressed = 0;
    // Each key goes down before the one before it goes up, as in fast typing.
    std::jthread typist([&](const std::stop_token &stop) {
        Display *own = XOpenDisplay(nullptr);
        {
            DisplayKeyboard keys(own);
            KeyCode before = 0;
            for (int index = 0; !stop.stop_requested(); ++index) {
                const KeyCode key = XKeysymToKeycode(own, XK_a + index % letters);
                keys.send(key, true);
                if (before != 0)
                    keys.send(before, false);
                before = key;
                pressed = index + 1;
                std::this_thread::sleep_for(1ms);
            }
            keys.send(before, false);
        }
        XCloseDisplay(own);
    });
    const auto typedOn = [&](int keys) {
        const int from = pressed;
        return readUntil([&] { return pressed >= from + keys; });
    };
    for (int round = 0; round < holds; ++round) {
        EXPECT_EQ(hold->take(5s), Taken::held);
        EXPECT_TRUE(typedOn(5));
        hold->release();
        EXPECT_TRUE(typedOn(5));
    }
    typist.request_stop();
    typist.join();
    XkbChangeEnabledControls(display, XkbUseCoreKbd, XkbRepeatKeysMask, XkbRepeatKeysMask);
    QHash<KeyCode, QChar> letterOf;
    QString expected;
    for (int index = 0; index < pressed; ++index) {
        const QChar letter(u'a' + index % letters);
        letterOf.insert(code(XK_a + index % letters), letter);
        expected += letter;
    }
    QString presses;
    readUntil([&] {
        presses.clear();
        for (const TypedKey &key : typed()) {
            if (key.down)
                presses += letterOf.value(key.code, u'?');
        }
        return presses.size() >= expected.size();
    });
    EXPECT_EQ(presses.toStdString(), expected.toStdString());
    EXPECT_TRUE(untilNoKeyIsDown());
}

// A request the hold's thread has not taken up when its caller gives up is
// withdrawn: the caller went on without a hold, and a hold taken later
// would keep the user's keys until its ceiling, with nobody to end it.
// The thread is kept busy in a letting go that outlasts two requests.
TEST_F(X11UserKeyboardHoldEndToEndTest, ARequestGivenUpOnTakesNoHoldLater)
{
    std::atomic_bool callerGaveUp = false;
    hold->setBeforeTypingHeldKeysForTests([&] {
        const auto deadline = Clock::now() + scaledCeiling(30s);
        while (!callerGaveUp && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    });
    ASSERT_EQ(hold->take(5s), Taken::held);
    tap(XK_a);
    XSync(display, False);
    // Neither is answered in time: the thread is still letting go.
    hold->release();
    EXPECT_EQ(hold->take(std::chrono::minutes(10)), Taken::unavailable);
    callerGaveUp = true;
    ASSERT_TRUE(receivedPress(XK_a));
    tap(XK_b);
    EXPECT_TRUE(receivedPress(XK_b)) << "a hold was taken for a request given up on";
}

// Another program holds the user's keyboard device itself.
TEST_F(X11UserKeyboardHoldEndToEndTest, AnotherProgramsGrabIsReported)
{
    ASSERT_NE(keyboard->deviceId(), 0);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask {keyboard->deviceId(), int(sizeof bits), bits};
    ASSERT_EQ(XIGrabDevice(display, keyboard->deviceId(), window->id(), CurrentTime, None, XIGrabModeAsync,
                  XIGrabModeAsync, False, &mask),
        GrabSuccess);
    const Taken taken = hold->take(5s);
    XIUngrabDevice(display, keyboard->deviceId(), CurrentTime);
    XSync(display, False);
    EXPECT_EQ(taken, Taken::deviceGrabbedElsewhere);
    tap(XK_a);
    EXPECT_TRUE(receivedPress(XK_a)) << "the hold kept a keyboard after it was refused";
}

// The grabs belong to the connection: a process killed during a hold leaves
// the keyboard to the user.
TEST_F(X11UserKeyboardHoldEndToEndTest, AKilledProcessLeavesTheKeyboard)
{
    int ready[2] = {};
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::unique_ptr<X11UserKeyboardHold> held = X11UserKeyboardHold::create();
        const char answer = held && held->take(60s) == Taken::held ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = write(ready[1], &answer, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(answer, 'y');
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    tap(XK_a);
    EXPECT_TRUE(receivedPress(XK_a)) << "the keyboard stayed held";
}

} // namespace
