#include "platform/linux/LinuxScriptServiceConnection.h"

#include "base/Logging.h"
#include "platform/linux/ScriptServiceWire.h"
#include "scriptprotocol/JSRunnerProtocol.h"

namespace {

VERBATIX_LOGGING_CATEGORY(lcScriptService, "ScriptService")

} // namespace

LinuxScriptServiceConnection::LinuxScriptServiceConnection(
    std::shared_ptr<ScriptRunnerLauncher> launcher, QObject *parent)
    : ScriptServiceConnection(parent)
    , m_launcher(std::move(launcher))
{ }

LinuxScriptServiceConnection::LinuxScriptServiceConnection(QString runnerPath, QObject *parent)
    : LinuxScriptServiceConnection(
        std::make_shared<ScriptRunnerLauncher>(std::move(runnerPath), ScriptRunnerLauncher::Spare::None), parent)
{ }

LinuxScriptServiceConnection::~LinuxScriptServiceConnection()
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    ScriptRunnerLauncher::discard(std::move(m_process));
}

ScriptServiceConnector LinuxScriptServiceConnection::connector(std::shared_ptr<ScriptRunnerLauncher> launcher)
{
    return [launcher = std::move(launcher)] { return std::make_unique<LinuxScriptServiceConnection>(launcher); };
}

ScriptServiceConnector LinuxScriptServiceConnection::connector(QString runnerPath)
{
    return connector(std::make_shared<ScriptRunnerLauncher>(std::move(runnerPath)));
}

void LinuxScriptServiceConnection::start(const ScriptServiceRequest &request)
{
    const auto frame = ScriptServiceWire::encodeRequest(request);
    if (!frame) {
        deliverFailure({ScriptServiceFailure::Kind::Undeliverable,
            QStringLiteral("The script and its data are too large for the script service.")});
        return;
    }
    m_process = m_launcher->take();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &LinuxScriptServiceConnection::readReply);
    connect(m_process.get(), &QProcess::errorOccurred, this, &LinuxScriptServiceConnection::handleError);
    connect(m_process.get(), &QProcess::finished, this, &LinuxScriptServiceConnection::handleFinished);
    if (m_process->state() == QProcess::NotRunning) {
        handleError(m_process->error());
        return;
    }
    m_process->write(*frame);
    m_process->closeWriteChannel();
    // The spare may have said more than that it is ready before it was taken.
    readReply();
}

void LinuxScriptServiceConnection::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

void LinuxScriptServiceConnection::readReply()
{
    if (hasEnded())
        return;
    m_received += m_process->readAllStandardOutput();
    // Empty frames only say that the runner is ready.
    while (m_received.size() >= JSRunnerProtocol::frameHeaderBytes
        && JSRunnerProtocol::frameLength(m_received.constData()) == 0)
        m_received.remove(0, JSRunnerProtocol::frameHeaderBytes);
    if (m_received.size() < JSRunnerProtocol::frameHeaderBytes)
        return;
    const quint32 length = JSRunnerProtocol::frameLength(m_received.constData());
    if (length > JSRunnerProtocol::maxMessageBytes) {
        refuseReply(QStringLiteral("announced a reply of %1 bytes").arg(length));
        return;
    }
    if (m_received.size() < JSRunnerProtocol::frameHeaderBytes + qsizetype(length))
        return;
    const auto reply = ScriptServiceWire::decodeReply(m_received.mid(JSRunnerProtocol::frameHeaderBytes, length));
    if (!reply) {
        refuseReply(QStringLiteral("sent a malformed reply"));
        return;
    }
    deliverReply(*reply);
}

void LinuxScriptServiceConnection::refuseReply(const QString &reason)
{
    qCWarning(lcScriptService) << "The script runner" << reason;
    m_process->kill();
    deliverFailure({ScriptServiceFailure::Kind::InvalidReply, reason});
}

void LinuxScriptServiceConnection::handleError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) {
        qCWarning(lcScriptService) << "Cannot start the script runner" << m_process->program()
                                   << m_process->errorString();
        deliverFailure({ScriptServiceFailure::Kind::CouldNotStart, m_process->errorString()});
    } else if (error == QProcess::WriteError) {
        deliverFailure({ScriptServiceFailure::Kind::Undeliverable, m_process->errorString()});
    }
}

void LinuxScriptServiceConnection::handleFinished(int exitCode, QProcess::ExitStatus status)
{
    // Whatever the process wrote last still counts.
    readReply();
    const QString how = status == QProcess::CrashExit ? QStringLiteral("crashed")
                                                      : QStringLiteral("exited with status %1").arg(exitCode);
    deliverFailure({ScriptServiceFailure::Kind::Interrupted, QStringLiteral("The script runner %1").arg(how)});
}
