#include "platform/linux/LinuxScriptServiceConnection.h"

#include "base/Logging.h"
#include "platform/linux/ScriptServiceWire.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

namespace {

VERBATIX_LOGGING_CATEGORY(lcScriptService, "ScriptService")

// What the runner needs from the application's environment: getEnv() offers
// USER and LANG to scripts, and the date helpers follow the user's locale and
// time zone. Nothing else is passed on.
constexpr const char *passedVariables[] = {"USER", "LANG", "LC_ALL", "LC_MESSAGES", "TZ"};

QProcessEnvironment runnerEnvironment()
{
    const QProcessEnvironment application = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char *name : passedVariables) {
        const QString key = QString::fromLatin1(name);
        if (application.contains(key))
            environment.insert(key, application.value(key));
    }
    return environment;
}

} // namespace

LinuxScriptServiceConnection::LinuxScriptServiceConnection(QString runnerPath, QObject *parent)
    : ScriptServiceConnection(parent)
    , m_runnerPath(std::move(runnerPath))
    , m_process(new QProcess(this))
{
    m_process->setProgram(m_runnerPath);
    m_process->setProcessEnvironment(runnerEnvironment());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &LinuxScriptServiceConnection::readReply);
    connect(m_process, &QProcess::errorOccurred, this, &LinuxScriptServiceConnection::handleError);
    connect(m_process, &QProcess::finished, this, &LinuxScriptServiceConnection::handleFinished);
}

LinuxScriptServiceConnection::~LinuxScriptServiceConnection()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // Destroying a running QProcess would block until it exits; instead the
    // process is killed and deletes itself once reaped.
    m_process->disconnect(this);
    m_process->setParent(nullptr);
    connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
    m_process->kill();
}

QString LinuxScriptServiceConnection::defaultRunnerPath()
{
    const QString overridden = qEnvironmentVariable("VERBATIX_JSRUNNER_PATH");
    if (!overridden.isEmpty())
        return overridden;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VerbatixJSRunner");
}

ScriptServiceConnector LinuxScriptServiceConnection::connector(QString runnerPath)
{
    return [runnerPath = std::move(runnerPath)] { return std::make_unique<LinuxScriptServiceConnection>(runnerPath); };
}

void LinuxScriptServiceConnection::start(const ScriptServiceRequest &request)
{
    const auto frame = ScriptServiceWire::encodeRequest(request);
    if (!frame) {
        deliverFailure({ScriptServiceFailure::Kind::Undeliverable,
            QStringLiteral("The script and its data are too large for the script service.")});
        return;
    }
    m_process->start();
    m_process->write(*frame);
    m_process->closeWriteChannel();
}

void LinuxScriptServiceConnection::stop()
{
    if (m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

void LinuxScriptServiceConnection::readReply()
{
    if (hasEnded())
        return;
    m_received += m_process->readAllStandardOutput();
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
        qCWarning(lcScriptService) << "Cannot start the script runner" << m_runnerPath << m_process->errorString();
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
