#include "testsupport/HelperProcess.h"

#include "testsupport/TestTimeScale.h"

#include <QDeadlineTimer>

namespace {
constexpr int stopLimitMs = 5000;
// Starting is a second or two of work on a busy machine; the ceiling is
// generous because suites start their servers all at once under load.
constexpr int xvfbStartLimitMs = 60000;
}

QString readStartupLine(QProcess &process, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return QString::fromUtf8(process.readLine()).trimmed();
}

QString startXvfb(QProcess &server, const QString &screen, QString &failure)
{
    // -displayfd picks a free display number and prints it once the server
    // accepts connections. -noreset: by default the server resets when its
    // last client leaves (a probe of the display, the end of a test) and
    // refuses every connection until it is done.
    server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
    const QString number = readStartupLine(server, scaledCeilingMs(xvfbStartLimitMs));
    if (number.isEmpty()) {
        // Its stderr names each display number it found taken on the way,
        // which is normal; whether it is still running tells a hang from an exit.
        failure = (server.state() == QProcess::NotRunning ? QStringLiteral("Xvfb exited without a display: ")
                                                          : QStringLiteral("Xvfb gave no display in time: "))
            + QString::fromUtf8(server.readAllStandardError());
        return {};
    }
    return u':' + number;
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
