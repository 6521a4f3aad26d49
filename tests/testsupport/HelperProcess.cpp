#include "testsupport/HelperProcess.h"

#include <QDeadlineTimer>

namespace {
constexpr int stopLimitMs = 5000;
}

QString readStartupLine(QProcess &process, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return QString::fromUtf8(process.readLine()).trimmed();
}

void stopHelperProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(stopLimitMs))
        process.kill();
    process.waitForFinished(stopLimitMs);
}
