#include "RunningCopyQ.h"

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/HelperProcess.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace std::chrono_literals;

QProcessEnvironment copyQEnvironment()
{
    QProcessEnvironment environment = DesktopSession::shared().environment();
    // Qt 5 on X11, its accessibility on as the desktop's setting has it.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}

} // namespace

RunningCopyQ::RunningCopyQ(ApplicationServices &services)
{
    m_copyQ.setProcessEnvironment(copyQEnvironment());
    m_copyQ.start(QStringLiteral("copyq"), {});
    if (!m_copyQ.waitForStarted()) {
        m_startFailure
            = QStringLiteral("copyq did not start (scripts/install-deps installs it): ") + m_copyQ.errorString();
        return;
    }
    const qint64 processId = m_copyQ.processId();
    const AccessibilityProvider &provider = services.accessibility().provider();
    if (!waitUntil([&] { return provider.isRegisteredProcess(processId); }, 20s)) {
        m_startFailure = QStringLiteral("copyq did not come on the accessibility bus");
        return;
    }
    // It watches the clipboard only a while after it has started: a copy
    // made before is not taken in.
    int copies = 0;
    const bool takesCopiesIn = waitUntil(
        [&] {
            const QString copy = QStringLiteral("copy %1 for CopyQ").arg(++copies);
            QGuiApplication::clipboard()->setText(copy);
            return waitUntil([&] { return newestItem() == copy; }, 2s);
        },
        30s);
    if (!takesCopiesIn)
        m_startFailure = QStringLiteral("copyq does not take copies in");
}

// Ended as the desktop ends it: its clipboard watcher, a process of its
// own, goes with it.
RunningCopyQ::~RunningCopyQ()
{
    stopHelperProcess(m_copyQ);
}

QStringList RunningCopyQ::history() const
{
    QStringList items;
    const int count = command({QStringLiteral("count")}).trimmed().toInt();
    for (int row = 0; row < count; ++row)
        items.append(command({QStringLiteral("read"), QString::number(row)}));
    return items;
}

QString RunningCopyQ::command(const QStringList &arguments) const
{
    QProcess client;
    client.setProcessEnvironment(copyQEnvironment());
    client.start(QStringLiteral("copyq"), arguments);
    if (!waitUntil([&] { return client.state() == QProcess::NotRunning; }, 5s)) {
        client.kill();
        client.waitForFinished();
        return {};
    }
    return QString::fromUtf8(client.readAllStandardOutput());
}
