#pragma once

#include "platform/ScriptServiceConnection.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

// A connection is one VerbatixJSRunner process: started for the run with a
// clean environment (only the user name, language, locale and time zone
// variables), handed the request on its standard input, and read for one
// reply on its standard output. Its standard error is discarded. A reply over
// the size limit or malformed is refused without reading further, and stop()
// kills the process; it is reaped in the background, never waited for.
class LinuxScriptServiceConnection final : public ScriptServiceConnection
{
    Q_OBJECT

public:
    explicit LinuxScriptServiceConnection(QString runnerPath, QObject *parent = nullptr);
    ~LinuxScriptServiceConnection() override;

    // VERBATIX_JSRUNNER_PATH when set, else VerbatixJSRunner next to the
    // application's executable.
    static QString defaultRunnerPath();
    static ScriptServiceConnector connector(QString runnerPath = defaultRunnerPath());

protected:
    void start(const ScriptServiceRequest &request) override;
    void stop() override;

private:
    void readReply();
    void handleError(QProcess::ProcessError error);
    void handleFinished(int exitCode, QProcess::ExitStatus status);
    void refuseReply(const QString &reason);

    QString m_runnerPath;
    QProcess *m_process;
    QByteArray m_received;
};
