#include "base/BootTimeTimer.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Runs the event loop until a timer on the same clock, started now, has run
// `interval`: whatever was due on that clock before then has fired too.
void waitPastTimersDueOnTheSameClock(std::chrono::milliseconds interval)
{
    BootTimeTimer later;
    QSignalSpy over(&later, &BootTimeTimer::timeout);
    later.start(interval + 1ms);
    ASSERT_TRUE(waitUntil([&] { return over.count() == 1; }, 2000ms));
    // Both may have become due in the same turn of the loop.
    QCoreApplication::processEvents();
}

TEST(BootTimeTimerTest, FiresOnceAfterItsIntervalAndARestartOrStopReplacesTheRun)
{
    BootTimeTimer timer;
    QSignalSpy fired(&timer, &BootTimeTimer::timeout);
    timer.start(20ms);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitUntil([&] { return fired.count() == 1; }, 2000ms));
    EXPECT_FALSE(timer.isActive());
    waitPastTimersDueOnTheSameClock(20ms);
    EXPECT_EQ(fired.count(), 1) << "single shot";

    timer.start(10ms);
    timer.stop();
    timer.start(500ms);
    timer.start(30ms);
    ASSERT_TRUE(waitUntil([&] { return fired.count() == 2; }, 2000ms));
    timer.start(5ms);
    ASSERT_TRUE(waitUntil([&] { return fired.count() == 3; }, 2000ms));
    timer.start(5ms);
    timer.stop();
    waitPastTimersDueOnTheSameClock(5ms);
    EXPECT_EQ(fired.count(), 3) << "a stopped run never fires";
}

} // namespace
