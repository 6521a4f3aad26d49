#pragma once

#include "testsupport/EventLoopWait.h"

#include <QProcess>
#include <QStringList>

// One of the running program's actions called on the test desktop's session
// bus with gdbus, as the user's other programs call them; `arguments` in
// gdbus's notation ("';sig'", "5"). The printed reply, empty when the call
// failed.
inline QString callProgramAction(
    const QProcessEnvironment &desktop, const QString &method, const QStringList &arguments)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(desktop);
    gdbus.start(QStringLiteral("gdbus"),
        QStringList {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
            QStringLiteral("com.corvenhale.Verbatix"), QStringLiteral("--object-path"),
            QStringLiteral("/com/corvenhale/Verbatix"), QStringLiteral("--method"),
            QStringLiteral("com.corvenhale.Verbatix.Actions.") + method}
            + arguments);
    if (!waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }, std::chrono::seconds(30))
        || gdbus.exitCode() != 0)
        return {};
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}
