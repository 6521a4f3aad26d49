#include "platform/linux/BootClockSleep.h"

#include "base/BootTimeTimer.h"

#include <coroutine>

namespace {

// Suspends until the timer fires or the owner goes, whichever comes first.
class TimerOrOwner final
{
public:
    TimerOrOwner(BootTimeTimer &timer, const QObject &owner)
        : m_timer(timer)
        , m_owner(owner)
    { }
    Q_DISABLE_COPY_MOVE(TimerOrOwner)

    // The compiler may copy an awaiter, so the awaiter only points here.
    struct Awaiter
    {
        TimerOrOwner &wait;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> sleeper) { wait.suspend(sleeper); }
        bool await_resume() const noexcept { return wait.m_elapsed; }
    };
    Awaiter operator co_await() & { return Awaiter {*this}; }

private:
    // Both connections end with the timer, that is with the sleep.
    void suspend(std::coroutine_handle<> sleeper)
    {
        // From the event loop: the sleep's end destroys the timer, which must
        // not happen inside its own signal.
        QObject::connect(
            &m_timer, &BootTimeTimer::timeout, &m_timer,
            [this, sleeper] {
                m_elapsed = true;
                sleeper.resume();
            },
            Qt::QueuedConnection);
        // At once: no later turn of the event loop is sure to come.
        QObject::connect(&m_owner, &QObject::destroyed, &m_timer, [sleeper] { sleeper.resume(); });
    }

    BootTimeTimer &m_timer;
    const QObject &m_owner;
    bool m_elapsed = false;
};

} // namespace

QCoro::Task<bool> sleepCountingSuspend(std::chrono::seconds duration, const QObject &owner)
{
    if (duration.count() <= 0)
        co_return true;
    BootTimeTimer timer;
    TimerOrOwner wait(timer, owner);
    timer.start(duration);
    co_return co_await wait;
}
