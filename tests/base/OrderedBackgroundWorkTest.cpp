#include "base/OrderedBackgroundWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the steps did, as they ran.
struct Record
{
    std::mutex lock;
    std::vector<int> ran;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;

    std::function<void()> step(int number)
    {
        return [this, number] {
            overlapped = overlapped || running.fetch_add(1) > 0;
            std::this_thread::yield();
            {
                const std::lock_guard guard(lock);
                ran.push_back(number);
            }
            running.fetch_sub(1);
        };
    }
    std::vector<int> ranSoFar()
    {
        const std::lock_guard guard(lock);
        return ran;
    }
};

TEST(OrderedBackgroundWorkTest, RunsTheStepsOneAtATimeInTheOrderGiven)
{
    constexpr int steps = 500;
    Record record;
    OrderedBackgroundWork work;
    std::vector<int> given;
    for (int number = 0; number < steps; ++number) {
        work.add(record.step(number));
        given.push_back(number);
    }
    work.barrier()();
    EXPECT_EQ(record.ranSoFar(), given);
    EXPECT_FALSE(record.overlapped);
}

// Each giver's barrier covers its own steps, whatever the others give
// meanwhile; the steps of one giver keep their order among the others'.
TEST(OrderedBackgroundWorkTest, ABarrierWaitsForEveryStepGivenBeforeItOnAnyThread)
{
    constexpr int givers = 4;
    constexpr int stepsEach = 300;
    Record record;
    OrderedBackgroundWork work;
    std::atomic<int> barriersPassedEarly = 0;
    std::vector<std::thread> threads;
    for (int giver = 0; giver < givers; ++giver) {
        threads.emplace_back([&, giver] {
            for (int step = 0; step < stepsEach; ++step) {
                const int number = giver * stepsEach + step;
                work.add(record.step(number));
                if (step % 50 == 0 || step == stepsEach - 1) {
                    work.barrier()();
                    const std::vector<int> ran = record.ranSoFar();
                    if (std::find(ran.cbegin(), ran.cend(), number) == ran.cend())
                        ++barriersPassedEarly;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(barriersPassedEarly, 0);
    const std::vector<int> ran = record.ranSoFar();
    ASSERT_EQ(ran.size(), std::size_t(givers * stepsEach));
    for (int giver = 0; giver < givers; ++giver) {
        std::vector<int> own;
        std::copy_if(ran.cbegin(), ran.cend(), std::back_inserter(own),
            [giver](int number) { return number / stepsEach == giver; });
        EXPECT_TRUE(std::is_sorted(own.cbegin(), own.cend())) << "giver " << giver;
    }
    EXPECT_FALSE(record.overlapped);
}

// The owner's files are complete once it has gone, and a barrier kept by
// whoever waits for them still works then.
TEST(OrderedBackgroundWorkTest, ItsEndWaitsForEveryStepAndLeavesItsBarriersWorking)
{
    constexpr int steps = 200;
    Record record;
    std::function<void()> barrier;
    {
        OrderedBackgroundWork work;
        for (int number = 0; number < steps; ++number)
            work.add(record.step(number));
        barrier = work.barrier();
    }
    ASSERT_EQ(record.ranSoFar().size(), std::size_t(steps));
    barrier();
}

} // namespace
