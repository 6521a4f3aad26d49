#include "platform/linux/MainLoopReadWatch.h"

#include "testsupport/EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pipe whose reading end the watch watches; the handler drains it.
class MainLoopReadWatchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(pipe2(m_ends, O_NONBLOCK | O_CLOEXEC), 0); }
    void TearDown() override
    {
        close(m_ends[0]);
        close(m_ends[1]);
    }

    int readingEnd() const { return m_ends[0]; }
    void send() const { ASSERT_EQ(write(m_ends[1], "k", 1), 1); }
    void drain() const
    {
        char byte = 0;
        while (read(m_ends[0], &byte, 1) == 1) { }
    }

private:
    int m_ends[2] {-1, -1};
};

TEST_F(MainLoopReadWatchTest, TheHandlerRunsOncePerArrivalOnTheLoop)
{
    int calls = 0;
    MainLoopReadWatch watch(readingEnd(), [&] {
        drain();
        ++calls;
    });
    send();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    send();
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
        send();
        nestedHeard = waitUntil([&] { return calls > 1; }, std::chrono::milliseconds(2000));
    });
    send();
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
    send();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // Not drained: a watch still alive would be called again at once.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 1);
}

} // namespace
