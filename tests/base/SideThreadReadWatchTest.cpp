#include "base/SideThreadReadWatch.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A pipe whose read end is the watched descriptor.
class Pipe
{
public:
    Pipe() { EXPECT_EQ(pipe2(m_ends, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe()
    {
        close(m_ends[0]);
        close(m_ends[1]);
    }

    int readEnd() const { return m_ends[0]; }
    void put() const { EXPECT_EQ(write(m_ends[1], "x", 1), 1); }
    int drain() const
    {
        char buffer[64];
        int taken = 0;
        for (ssize_t read = 0; (read = ::read(m_ends[0], buffer, sizeof buffer)) > 0;)
            taken += int(read);
        return taken;
    }

private:
    int m_ends[2] {-1, -1};
};

TEST(SideThreadReadWatchTest, CallsTheHandlerOnItsOwnersThreadWhenDataComes)
{
    const Pipe pipe;
    QList<int> taken;
    QList<QThread *> threads;
    const SideThreadReadWatch watch(pipe.readEnd(), [&] {
        threads.append(QThread::currentThread());
        taken.append(pipe.drain());
    });
    pipe.put();
    pipe.put();
    ASSERT_TRUE(waitUntil([&] { return !taken.isEmpty(); }, 2000ms));
    pipe.put();
    ASSERT_TRUE(waitUntil([&] { return taken.size() == 2; }, 2000ms));

    EXPECT_EQ(taken, QList<int>({2, 1})) << "what came before a call is read by it";
    EXPECT_EQ(threads, QList<QThread *>(2, QThread::currentThread()));
}

// The handler is called again while data is left: the side thread looks
// at the descriptor again once a call has returned.
TEST(SideThreadReadWatchTest, CallsAgainWhileTheHandlerLeavesData)
{
    const Pipe pipe;
    int calls = 0;
    const SideThreadReadWatch watch(pipe.readEnd(), [&] {
        if (++calls == 2)
            pipe.drain();
    });
    pipe.put();
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }, 2000ms));
}

TEST(SideThreadReadWatchTest, AHandlerMayDestroyItsWatch)
{
    const Pipe pipe;
    int calls = 0;
    SideThreadReadWatch *watch = nullptr;
    watch = new SideThreadReadWatch(pipe.readEnd(), [&] {
        ++calls;
        delete std::exchange(watch, nullptr);
    });
    pipe.put();
    ASSERT_TRUE(waitUntil([&] { return !watch; }, 2000ms));
    // The data left behind calls a new watch, not the destroyed one again.
    SideThreadReadWatch *stayed = nullptr;
    stayed = new SideThreadReadWatch(pipe.readEnd(), [&] { delete std::exchange(stayed, nullptr); });
    ASSERT_TRUE(waitUntil([&] { return !stayed; }, 2000ms));
    EXPECT_EQ(calls, 1);
}

// Readable when it goes: a call the side thread had already asked for is
// not made, and the owner may close the descriptor at once.
TEST(SideThreadReadWatchTest, NothingIsCalledOnceTheWatchIsGone)
{
    auto pipe = std::make_unique<Pipe>();
    int calls = 0;
    auto watch = std::make_unique<SideThreadReadWatch>(pipe->readEnd(), [&] { ++calls; });
    pipe->put();
    // Long enough for the side thread to see it; the owner's loop has not run.
    QThread::msleep(50);
    watch.reset();
    pipe.reset();
    const Pipe later;
    int laterCalls = 0;
    const SideThreadReadWatch laterWatch(later.readEnd(), [&] {
        ++laterCalls;
        later.drain();
    });
    later.put();
    ASSERT_TRUE(waitUntil([&] { return laterCalls == 1; }, 2000ms));
    EXPECT_EQ(calls, 0);
}

} // namespace
