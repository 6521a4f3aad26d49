#pragma once

#include "platform/ScriptServiceConnection.h"
#include "platform/linux/ScriptRunnerLauncher.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

// A connection is one VerbatixJSRunner process, taken from a launcher (see
// ScriptRunnerLauncher), handed the request on its standard input, and read
// for one reply on its standard output. A reply over the size limit or
// malformed is refused without reading further, and stop() kills the
// process; it is reaped in the background, never waited for.
class LinuxScriptServiceConnection final : public ScriptServiceConnection
{
    Q_OBJECT

public:
    explicit LinuxScriptServiceConnection(std::shared_ptr<ScriptRunnerLauncher> launcher, QObject *parent = nullptr);
    // Starts a runner of its own, with no spare kept.
    explicit LinuxScriptServiceConnection(QString runnerPath, QObject *parent = nullptr);
    ~LinuxScriptServiceConnection() override;

    // Connections whose runners come from one launcher that keeps a spare.
    static ScriptServiceConnector connector(std::shared_ptr<ScriptRunnerLauncher> launcher);
    static ScriptServiceConnector connector(QString runnerPath = ScriptRunnerLauncher::defaultRunnerPath());

protected:
    void start(const ScriptServiceRequest &request) override;
    void stop() override;

private:
    void readReply();
    void handleError(QProcess::ProcessError error);
    void handleFinished(int exitCode, QProcess::ExitStatus status);
    void refuseReply(const QString &reason);

    std::shared_ptr<ScriptRunnerLauncher> m_launcher;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_received;
};
