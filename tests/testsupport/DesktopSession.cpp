#include "testsupport/DesktopSession.h"

#include "testsupport/HelperProcess.h"
#include "testsupport/TestTimeScale.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr int startupLimitMs = 15000;
constexpr int toolLimitMs = 30000;

} // namespace

DesktopSession &DesktopSession::shared()
{
    static DesktopSession session;
    return session;
}

DesktopSession::DesktopSession()
{
    m_environment = QProcessEnvironment::systemEnvironment();
    m_displayFailure = startDisplay();
    if (!m_displayFailure.isEmpty())
        return;
    m_busFailure = startBus();
    // The back ends under test read these from the process environment.
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
             QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"),
             QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("GSETTINGS_BACKEND")}) {
        qputenv(name.toLocal8Bit().constData(), m_environment.value(name).toLocal8Bit());
    }
}

DesktopSession::~DesktopSession()
{
    stopHelperProcess(m_bus);
    stopHelperProcess(m_xvfb);
}

QString DesktopSession::startDisplay()
{
    if (!m_root.isValid())
        return QStringLiteral("no temporary folder");
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb is not installed (the package xvfb; scripts/install-deps installs it)");
        return m_skipReason;
    }
    QString failure;
    const QString display = startXvfb(m_xvfb, QStringLiteral("1280x1024x24"), failure);
    if (display.isEmpty())
        return failure;
    m_environment.insert(QStringLiteral("DISPLAY"), display);
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return {};
}

QString DesktopSession::startBus()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed (scripts/install-deps installs it)");
    const QString home = m_root.filePath(QStringLiteral("home"));
    const QString runtime = m_root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // Enabling accessibility writes a desktop setting; it stays in memory.
    m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));

    // The standard session configuration, so that the AT-SPI bus launcher is
    // started on demand, with this desktop's environment.
    m_bus.setProcessEnvironment(m_environment);
    m_bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    const QString address = readStartupLine(m_bus, scaledCeilingMs(startupLimitMs));
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + QString::fromUtf8(m_bus.readAllStandardError());
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return {};
}

QString DesktopSession::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(scaledCeilingMs(toolLimitMs))) {
        tool.kill();
        tool.waitForFinished();
        return program + QStringLiteral(" did not finish: ") + tool.errorString();
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(tool.readAllStandardError());
    return {};
}
