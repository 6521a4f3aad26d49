#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class ApplicationServices;

// CopyQ, a clipboard manager on the accessibility bus, on the tests' desktop
// with a configuration of its own, while the object lives. At every copy,
// the expansions' own pastes among them, it announces focus on the list and
// the menu of its hidden window, and is busy while it takes the copy in.
class RunningCopyQ
{
public:
    explicit RunningCopyQ(ApplicationServices &services);
    ~RunningCopyQ();
    RunningCopyQ(const RunningCopyQ &) = delete;
    RunningCopyQ &operator=(const RunningCopyQ &) = delete;

    // Empty once it is on the accessibility bus and takes copies in; else why not.
    const QString &startFailure() const { return m_startFailure; }
    // Its history, newest first, as its command line tells it.
    QStringList history() const;

private:
    // What the command line prints for the arguments; empty when it fails.
    QString command(const QStringList &arguments) const;
    QString newestItem() const { return command({QStringLiteral("read"), QStringLiteral("0")}); }

    QProcess m_copyQ;
    QString m_startFailure;
};
