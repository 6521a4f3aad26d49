#include "DesktopTest.h"

#include "platform/linux/X11PointerClickMonitor.h"
#include "testsupport/EventLoopWait.h"


namespace {

using PointerClickMonitorEndToEndTest = DesktopTest;

TEST_F(PointerClickMonitorEndToEndTest, HearsButtonPressesButNotTheWheel)
{
    int clicks = 0;
    std::unique_ptr<X11PointerClickMonitor> monitor = X11PointerClickMonitor::start([&] { ++clicks; });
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
    monitor = X11PointerClickMonitor::start([&] {
        ++clicks;
        monitor.reset();
    });
    ASSERT_TRUE(monitor);
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !monitor; }));
    EXPECT_EQ(clicks, 1);
}

} // namespace
