#include "platform/linux/MainLoopReadWatch.h"

#include "TestPipe.h"
#include "testsupport/EventLoopWait.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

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

// What the first handler called does while both of two watches' descriptors
// are ready in one turn of the loop, and how many calls there are in all.
enum class FirstCall { DoesNothing, EndsTheOther, EndsBothAndWatchesAgain };

struct SharingRow
{
    const char *name;
    FirstCall firstCall;
    int calls;
};

class MainLoopReadWatchSharingTest : public ::testing::TestWithParam<SharingRow>
{
protected:
    void watch(size_t index)
    {
        watches.at(index)
            = std::make_unique<MainLoopReadWatch>(pipes.at(index).readingEnd(), [this, index] { hear(index); });
    }

    void hear(size_t index)
    {
        pipes.at(index).drain();
        ++calls;
        if (std::exchange(hadFirstCall, true))
            return;
        switch (GetParam().firstCall) {
        case FirstCall::DoesNothing:
            break;
        case FirstCall::EndsTheOther:
            watches.at(1 - index).reset();
            break;
        case FirstCall::EndsBothAndWatchesAgain:
            watches = {};
            ASSERT_TRUE(pipes.at(index).send());
            watch(index);
            break;
        }
    }

    std::array<TestPipe, 2> pipes;
    std::array<std::unique_ptr<MainLoopReadWatch>, 2> watches;
    int calls = 0;
    bool hadFirstCall = false;
};

TEST_P(MainLoopReadWatchSharingTest, EachReadyDescriptorIsHeardOnceWhileItsWatchLasts)
{
    ASSERT_TRUE(pipes[0].isOpen() && pipes[1].isOpen());
    watch(0);
    watch(1);
    ASSERT_TRUE(pipes[0].send());
    ASSERT_TRUE(pipes[1].send());
    ASSERT_TRUE(waitUntil([&] { return calls >= GetParam().calls; })) << calls << " calls";
    // Must not happen: a call more, watched for a while.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(FirstCalls, MainLoopReadWatchSharingTest,
    ::testing::Values(SharingRow {"DoesNothing", FirstCall::DoesNothing, 2},
        // The other descriptor is ready too, but its watch has gone.
        SharingRow {"EndsTheOther", FirstCall::EndsTheOther, 1},
        // Once none is left a new watch is still heard.
        SharingRow {"EndsBothAndWatchesAgain", FirstCall::EndsBothAndWatchesAgain, 2}),
    [](const ::testing::TestParamInfo<SharingRow> &info) { return std::string(info.param.name); });

} // namespace
