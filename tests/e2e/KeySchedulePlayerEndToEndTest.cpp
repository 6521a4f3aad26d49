#include <QList>

#include <chrono>
#include <thread>
#include <utility>

// Xlib's macros clash with Qt's names: the desktop fixture and the player,
// which bring X11, come last.
#include "KeyRecordingDesktopTest.h"
#include "KeySchedulePlayer.h"
#include "KeysDown.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// A window of the test's own, typed into by the player on the display's own
// keyboard, which repeats a key held past the display's repeat delay.
class KeySchedulePlayerEndToEndTest : public KeyRecordingDesktopTest
{
protected:
    void SetUp() override
    {
        KeyRecordingDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(player.display());
        unsigned int interval = 0;
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &repeatDelay, &interval);
    }

    KeySchedulePlayer player;
    unsigned int repeatDelay = 0;
};

// The test process stalls, as a loaded machine stalls it, once it has sent
// the keys, for three times the display's repeat delay: each key still goes
// up after its hold and reaches the window once, in order, and the player
// reads back when each went down.
TEST_F(KeySchedulePlayerEndToEndTest, KeysHeldThroughAStallOfTheSenderAreTypedOnce)
{
    bool stalled = false;
    player.setAfterSendingForTests([&] {
        if (!std::exchange(stalled, true))
            std::this_thread::sleep_for(3 * std::chrono::milliseconds(repeatDelay));
    });
    player.play(tapped({code(XK_a), code(XK_b), code(XK_c)}, 100ms, 80ms));
    EXPECT_EQ(player.finish().size(), 3) << "presses read back";
    ASSERT_TRUE(window->readUntil([&] { return window->typed().contains(TypedKey {code(XK_c), false}); }));
    const QList<TypedKey> expected {{code(XK_a), true}, {code(XK_a), false}, {code(XK_b), true}, {code(XK_b), false},
        {code(XK_c), true}, {code(XK_c), false}};
    EXPECT_EQ(window->typed(), expected);
}

// A key pressed again while it is still down is let go first, and the
// release meant for its first press does not end the second: the display
// takes both presses, and the key is up at the end.
TEST_F(KeySchedulePlayerEndToEndTest, AKeyPressedAgainWhileDownIsLetGoFirst)
{
    const KeyCode a = code(XK_a);
    player.play({{0ms, a, true}, {90ms, a, false}, {40ms, a, true}, {130ms, a, false}});
    EXPECT_EQ(player.finish().size(), 2) << "presses read back";
    ASSERT_TRUE(window->readUntil([&] { return window->typed().size() >= 4; }));
    const QList<TypedKey> expected {{a, true}, {a, false}, {a, true}, {a, false}};
    EXPECT_EQ(window->typed(), expected);
    EXPECT_EQ(keysDown(display).toStdString(), "");
}

} // namespace
