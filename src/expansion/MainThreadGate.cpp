#include "expansion/MainThreadGate.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// One hop's state, shared by the caller and the queued block; the mutex makes
// the main thread's start and the caller's time-out exclusive. While the
// caller's impatience runs, the hop is deferred: the main thread does not
// wait for it there, it leaves the work to be queued again.
struct Hop
{
    enum class State { pending, deferred, running, cancelled };

    std::mutex mutex;
    std::condition_variable_any finished;
    State state = State::pending;
    bool missedWhileDeferred = false;
    bool done = false;
};

void queue(const std::shared_ptr<Hop> &hop, const std::function<void()> &work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [hop, work] {
            {
                std::lock_guard lock(hop->mutex);
                if (hop->state == Hop::State::deferred)
                    hop->missedWhileDeferred = true;
                if (hop->state != Hop::State::pending)
                    return;
                hop->state = Hop::State::running;
            }
            work();
            std::lock_guard lock(hop->mutex);
            hop->done = true;
            hop->finished.notify_all();
        },
        Qt::QueuedConnection);
}

} // namespace

bool runOnMainWithTimeout(const std::function<void()> &work, std::chrono::milliseconds limit,
    std::stop_token limitPassed, const std::optional<MainThreadImpatience> &impatience)
{
    Q_ASSERT_X(QThread::currentThread() != QCoreApplication::instance()->thread(), "runOnMainWithTimeout",
        "the caller would wait for itself");
    auto hop = std::make_shared<Hop>();
    queue(hop, work);

    const auto limitAt = std::chrono::steady_clock::now() + limit;
    const auto isDone = [&] { return hop->done; };
    std::unique_lock lock(hop->mutex);
    if (impatience && impatience->at < limitAt) {
        if (hop->finished.wait_until(lock, limitPassed, impatience->at, isDone))
            return true;
        // The work cannot start while the impatience runs, and the impatience
        // runs without the hop's lock: the main thread, coming by meanwhile,
        // is not kept waiting for it (letting the hold go waits for the
        // display).
        if (hop->state == Hop::State::pending && !limitPassed.stop_requested()) {
            hop->state = Hop::State::deferred;
            lock.unlock();
            impatience->then();
            lock.lock();
            hop->state = Hop::State::pending;
            if (std::exchange(hop->missedWhileDeferred, false))
                queue(hop, work);
        }
    }
    if (hop->finished.wait_until(lock, limitPassed, limitAt, isDone))
        return true;
    if (hop->state == Hop::State::pending) {
        hop->state = Hop::State::cancelled;
        return false;
    }
    hop->finished.wait(lock, [&] { return hop->done; });
    return true;
}
