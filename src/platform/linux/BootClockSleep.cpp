#include "platform/linux/BootClockSleep.h"

#include "base/BootTimeTimer.h"

#include <qcoro/qcorosignal.h>

QCoro::Task<> sleepCountingSuspend(std::chrono::seconds duration)
{
    if (duration.count() <= 0)
        co_return;
    BootTimeTimer timer;
    timer.start(duration);
    co_await qCoro(&timer, &BootTimeTimer::timeout);
}
