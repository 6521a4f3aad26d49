#include "DesktopTest.h"

#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"
#include "platform/linux/X11PointerClickMonitor.h"
#include "testsupport/EventLoopWait.h"

namespace {

class PointerClickMonitorEndToEndTest : public DesktopTest
{
protected:
    std::shared_ptr<X11InputRecording> recording = X11InputRecording::create();
};

TEST_F(PointerClickMonitorEndToEndTest, HearsButtonPressesButNotTheWheel)
{
    int clicks = 0;
    std::unique_ptr<X11PointerClickMonitor> monitor = X11PointerClickMonitor::start(recording, [&] { ++clicks; });
    ASSERT_TRUE(monitor);

    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("4")});
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("5")});
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return clicks == 1; }));
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(waitUntil([&] { return clicks == 2; }));

    // Gone with the monitor: a later click reaches nobody.
    monitor.reset();
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    // Must not happen: watched for a while.
    EXPECT_FALSE(waitUntil([&] { return clicks != 2; }, std::chrono::seconds(1)));
}

TEST_F(PointerClickMonitorEndToEndTest, TheHandlerMayEndTheMonitor)
{
    std::unique_ptr<X11PointerClickMonitor> monitor;
    int clicks = 0;
    monitor = X11PointerClickMonitor::start(recording, [&] {
        ++clicks;
        monitor.reset();
    });
    ASSERT_TRUE(monitor);
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !monitor; }));
    EXPECT_EQ(clicks, 1);
}

// xdotool ends before the test reads anything, so every key and click waits
// in the recording at once: they must still come out in the order made.
TEST_F(PointerClickMonitorEndToEndTest, ClicksArriveBetweenTheKeysTheyWereMadeBetween)
{
    QStringList heard;
    std::unique_ptr<X11KeyEventTap> tap = X11KeyEventTap::create(recording);
    ASSERT_TRUE(tap);
    tap->setKeyHandler([&](const KeyEvent &event) { heard.append(event.characters); });
    ASSERT_TRUE(tap->setEnabled(true));
    std::unique_ptr<X11PointerClickMonitor> monitor
        = X11PointerClickMonitor::start(recording, [&] { heard.append(QStringLiteral("click")); });
    ASSERT_TRUE(monitor);

    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("click"), QStringLiteral("1"),
            QStringLiteral("key"), QStringLiteral("b"), QStringLiteral("click"), QStringLiteral("3"),
            QStringLiteral("key"), QStringLiteral("c")});

    ASSERT_TRUE(waitUntil([&] { return heard.size() >= 5; })) << heard.join(u' ').toStdString();
    EXPECT_EQ(heard,
        (QStringList {QStringLiteral("a"), QStringLiteral("click"), QStringLiteral("b"), QStringLiteral("click"),
            QStringLiteral("c")}));
}

} // namespace
