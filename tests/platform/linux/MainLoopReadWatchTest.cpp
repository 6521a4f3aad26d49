#include "platform/linux/MainLoopReadWatch.h"

#include "TestPipe.h"
#include "testsupport/EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A pipe whose reading end the watch watches; the handler drains it.
class MainLoopReadWatchTest : public ::testing::Test, protected TestPipe
{
protected:
    void SetUp() override { ASSERT_TRUE(isOpen()); }
};

TEST_F(MainLoopReadWatchTest, TheHandlerRunsOncePerArrivalOnTheLoop)
{
    int calls = 0;
    MainLoopReadWatch watch(readingEnd(), [&] {
        drain();
        ++calls;
    });
    ASSERT_TRUE(send());
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    ASSERT_TRUE(send());
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
}

// A key handler may open a nested loop (a dialog, a wait for the display):
// what arrives meanwhile is still read.
TEST_F(MainLoopReadWatchTest, ANestedLoopInTheHandlerStillHearsArrivals)
{
    int calls = 0;
    bool nestedHeard = false;
    MainLoopReadWatch watch(readingEnd(), [&] {
        drain();
        if (++calls > 1)
            return;
        ASSERT_TRUE(send());
        nestedHeard = waitUntil([&] { return calls > 1; }, std::chrono::milliseconds(2000));
    });
    ASSERT_TRUE(send());
    ASSERT_TRUE(waitUntil([&] { return calls > 1; }));
    EXPECT_TRUE(nestedHeard) << "the second arrival waited for the handler to return";
}

TEST_F(MainLoopReadWatchTest, AHandlerMayEndItsWatch)
{
    int calls = 0;
    std::unique_ptr<MainLoopReadWatch> watch;
    watch = std::make_unique<MainLoopReadWatch>(readingEnd(), [&] {
        ++calls;
        watch.reset();
    });
    ASSERT_TRUE(send());
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // Not drained: a watch still alive would be called again at once.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 1);
}

} // namespace
