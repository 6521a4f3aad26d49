#include "base/BootTimeTimer.h"
#include "testsupport/EventLoopWait.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(BootTimeTimerTest, FiresOnceAfterItsIntervalAndARestartOrStopReplacesTheRun)
{
    BootTimeTimer timer;
    QSignalSpy fired(&timer, &BootTimeTimer::timeout);
    timer.start(20ms);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitUntil([&] { return fired.count() == 1; }, 2000ms));
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(60);
    EXPECT_EQ(fired.count(), 1) << "single shot";

    timer.start(10ms);
    timer.stop();
    timer.start(500ms);
    timer.start(30ms);
    ASSERT_TRUE(waitUntil([&] { return fired.count() == 2; }, 2000ms));
    timer.start(5ms);
    QTest::qWait(30);
    timer.stop();
    EXPECT_EQ(fired.count(), 3);
    timer.start(5ms);
    timer.stop();
    QTest::qWait(30);
    EXPECT_EQ(fired.count(), 3) << "a stopped run never fires";
}

} // namespace
