#include "expansion/MainThreadGate.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// One hop's state, shared by the caller and the queued block; the mutex makes
// the main thread's start and the caller's time-out exclusive.
struct Hop
{
    enum class State { pending, running, cancelled };

    std::mutex mutex;
    std::condition_variable_any finished;
    State state = State::pending;
    bool done = false;
};

} // namespace

bool runOnMainWithTimeout(const std::function<void()> &work, std::chrono::milliseconds limit,
    std::stop_token limitPassed, const std::optional<MainThreadImpatience> &impatience)
{
    Q_ASSERT_X(QThread::currentThread() != QCoreApplication::instance()->thread(), "runOnMainWithTimeout",
        "the caller would wait for itself");
    auto hop = std::make_shared<Hop>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [hop, work] {
            {
                std::lock_guard lock(hop->mutex);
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

    const auto limitAt = std::chrono::steady_clock::now() + limit;
    const auto isDone = [&] { return hop->done; };
    std::unique_lock lock(hop->mutex);
    if (impatience && impatience->at < limitAt) {
        if (hop->finished.wait_until(lock, limitPassed, impatience->at, isDone))
            return true;
        // Under the hop's lock: the main thread cannot start the work meanwhile.
        if (hop->state == Hop::State::pending && !limitPassed.stop_requested())
            impatience->then();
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
