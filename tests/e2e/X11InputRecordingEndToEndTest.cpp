#include "DesktopTest.h"

#include "platform/linux/X11InputRecording.h"
#include "testsupport/EventLoopWait.h"

#include <QStringList>

#include <array>
#include <memory>
#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// What the first listener does to the listeners while it hears the first key.
enum class Change { EndsTheSecond, EndsItself, ListensAgain, StartsAThird };

struct ListenerChange
{
    const char *name;
    Change change;
    // Who heard which key, in order: "1a" is the first listener hearing a.
    QStringList expected;
};

// Two listeners of one recording; the first key handed over changes who
// listens, from inside the first listener's handler.
class X11InputRecordingEndToEndTest : public DesktopTest, public ::testing::WithParamInterface<ListenerChange>
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        ASSERT_TRUE(recording);
        aKeyCode = XKeysymToKeycode(recording->display(), XK_a);
    }

    // Listener n, keyed by the nth of `keys`: listeners hear each key in the
    // order they began to listen, so the first hears each key first.
    void listen(int number)
    {
        ASSERT_TRUE(recording->listen(
            &keys.at(number - 1), [this, number](const X11InputRecording::WireEvent &press) { hear(number, press); }));
    }

    void hear(int number, const X11InputRecording::WireEvent &press)
    {
        if ((press[0] & 0x7F) != KeyPress)
            return;
        heard.append(QString::number(number) + (press[1] == aKeyCode ? u'a' : u'b'));
        if (number != 1 || std::exchange(changed, true))
            return;
        switch (GetParam().change) {
        case Change::EndsTheSecond:
            recording->stopListening(&keys.at(1));
            break;
        case Change::EndsItself:
            recording->stopListening(&keys.at(0));
            break;
        case Change::ListensAgain:
            // Replaces the handler that is running.
            listen(1);
            break;
        case Change::StartsAThird:
            listen(3);
            break;
        }
    }

    std::shared_ptr<X11InputRecording> recording = X11InputRecording::create();
    std::array<char, 3> keys {};
    QStringList heard;
    bool changed = false;
    int aKeyCode = 0;
};

TEST_P(X11InputRecordingEndToEndTest, AHandlerMayChangeWhoListensWhileAKeyIsHandedOver)
{
    listen(1);
    listen(2);
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("b")});
    const QStringList &expected = GetParam().expected;
    ASSERT_TRUE(waitUntil([&] { return heard.size() >= expected.size(); })) << heard.join(u' ').toStdString();
    EXPECT_EQ(heard.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Changes, X11InputRecordingEndToEndTest,
    ::testing::Values(
        // The second is not handed the key it was ended during.
        ListenerChange {"EndsTheSecond", Change::EndsTheSecond, {"1a", "1b"}},
        ListenerChange {"EndsItself", Change::EndsItself, {"1a", "2a", "2b"}},
        ListenerChange {"ListensAgain", Change::ListensAgain, {"1a", "2a", "1b", "2b"}},
        // A listener hears the keys from the next one on.
        ListenerChange {"StartsAThird", Change::StartsAThird, {"1a", "2a", "1b", "2b", "3b"}}),
    [](const ::testing::TestParamInfo<ListenerChange> &info) { return std::string(info.param.name); });

} // namespace
