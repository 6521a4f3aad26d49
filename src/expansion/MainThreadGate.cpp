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

bool runOnMainWithTimeout(
    const std::function<void()> &work, std::chrono::milliseconds limit, std::stop_token limitPassed)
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

    std::unique_lock lock(hop->mutex);
    if (hop->finished.wait_for(lock, limitPassed, limit, [&] { return hop->done; }))
        return true;
    if (hop->state == Hop::State::pending) {
        hop->state = Hop::State::cancelled;
        return false;
    }
    hop->finished.wait(lock, [&] { return hop->done; });
    return true;
}
