#include "testsupport/EventLoopWait.h"

#include "testsupport/TestTimeScale.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(scaledCeiling(timeout));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Wake at least every few milliseconds to look again, and at once for
        // every event that arrives meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(5), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
