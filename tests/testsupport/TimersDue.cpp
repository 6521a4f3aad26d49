#include "testsupport/TimersDue.h"

#include <QEventLoop>
#include <QTimer>

void waitPastTimersDue(std::chrono::milliseconds delay)
{
    QEventLoop loop;
    QTimer after;
    after.setTimerType(Qt::PreciseTimer);
    after.setSingleShot(true);
    QObject::connect(&after, &QTimer::timeout, &loop, &QEventLoop::quit);
    after.start(delay + delay / 10 + std::chrono::milliseconds(1));
    loop.exec();
}
