#include "platform/linux/BootClockSleep.h"

#include <QSocketNotifier>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <sys/timerfd.h>
#include <unistd.h>

QCoro::Task<> sleepCountingSuspend(std::chrono::seconds duration)
{
    // A zero expiry would disarm the timer instead of firing it.
    if (duration.count() <= 0)
        co_return;
    const int timer = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec due {};
    due.it_value.tv_sec = duration.count();
    if (timer < 0 || timerfd_settime(timer, 0, &due, nullptr) != 0) {
        if (timer >= 0)
            close(timer);
        QTimer fallback;
        fallback.setSingleShot(true);
        fallback.start(duration);
        co_await fallback;
        co_return;
    }
    QSocketNotifier expired(timer, QSocketNotifier::Read);
    // The awaiter hears of the first activation later, from the event loop;
    // the notifier must not fire again meanwhile.
    QObject::connect(&expired, &QSocketNotifier::activated, &expired, [&expired] { expired.setEnabled(false); });
    co_await qCoro(&expired, &QSocketNotifier::activated);
    close(timer);
}
