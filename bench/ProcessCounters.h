#pragma once

// Counts of what another process does that the machine's load does not move,
// for comparing two programs over the same keys on a busy machine where
// their CPU times swing with it: the system calls of a thread (the kernel's
// syscall tracepoint) and the user-mode instructions of a program run under
// callgrind. This machine's virtual CPUs offer perf no instruction counter,
// so instructions are counted by simulation.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

// The system calls one thread makes from now on; invalid where the kernel's
// tracing is closed to this process.
class SyscallCounter
{
public:
    explicit SyscallCounter(qint64 threadId)
    {
        const std::optional<quint64> tracepoint = syscallEntryTracepoint();
        if (!tracepoint)
            return;
        perf_event_attr attributes {};
        attributes.type = PERF_TYPE_TRACEPOINT;
        attributes.size = sizeof attributes;
        attributes.config = *tracepoint;
        m_descriptor = int(syscall(SYS_perf_event_open, &attributes, pid_t(threadId), -1, -1, PERF_FLAG_FD_CLOEXEC));
    }
    ~SyscallCounter()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    SyscallCounter(const SyscallCounter &) = delete;
    SyscallCounter &operator=(const SyscallCounter &) = delete;

    bool isValid() const { return m_descriptor >= 0; }
    qint64 count() const
    {
        quint64 value = 0;
        return isValid() && read(m_descriptor, &value, sizeof value) == sizeof value ? qint64(value) : 0;
    }

private:
    static std::optional<quint64> syscallEntryTracepoint()
    {
        for (const char *tracing : {"/sys/kernel/tracing", "/sys/kernel/debug/tracing"}) {
            QFile id(QStringLiteral("%1/events/raw_syscalls/sys_enter/id").arg(QLatin1String(tracing)));
            bool isNumber = false;
            const quint64 value = id.open(QIODevice::ReadOnly) ? id.readAll().trimmed().toULongLong(&isNumber) : 0;
            if (isNumber)
                return value;
        }
        return std::nullopt;
    }

    int m_descriptor = -1;
};

// Programs started under callgrind with counting off, so that they start at
// close to their own speed; counting runs between begin() and end() only.
// Every count is of all the program's threads.
class CallgrindCounter
{
public:
    explicit CallgrindCounter(QString dumpFolder)
        : m_dumpFolder(std::move(dumpFolder))
    { }

    static bool isInstalled()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("callgrind_control")).isEmpty();
    }

    // The command that runs a program's command under callgrind: valgrind,
    // its options, then the program and its arguments.
    QStringList command(const QStringList &program) const
    {
        const QStringList valgrind {QStringLiteral("valgrind"), QStringLiteral("--tool=callgrind"),
            QStringLiteral("--instr-atstart=no"), QStringLiteral("--callgrind-out-file=%1/%p").arg(m_dumpFolder)};
        return valgrind + program;
    }

    // Counting from zero.
    bool begin(qint64 processId) const
    {
        return control(processId, QStringLiteral("--instr=on")) && control(processId, QStringLiteral("--zero"));
    }

    // The instructions counted since begin(); counting stops.
    std::optional<qint64> end(qint64 processId)
    {
        const bool dumped = control(processId, QStringLiteral("--dump"));
        control(processId, QStringLiteral("--instr=off"));
        if (!dumped)
            return std::nullopt;
        // Callgrind numbers its dumps from 1, per process.
        QFile dump(QStringLiteral("%1/%2.%3").arg(m_dumpFolder).arg(processId).arg(++m_dumps[processId]));
        if (!dump.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The instructions come first; with callgrind's cache simulation on
        // (VALGRIND_OPTS=--cache-sim=yes) its misses follow on the line.
        const QByteArray summary = "summary:";
        while (!dump.atEnd()) {
            const QByteArray line = dump.readLine();
            if (line.startsWith(summary))
                return line.mid(summary.size()).trimmed().split(' ').constFirst().toLongLong();
        }
        return std::nullopt;
    }

private:
    static bool control(qint64 processId, const QString &request)
    {
        QProcess control;
        control.start(QStringLiteral("callgrind_control"), {request, QString::number(processId)});
        return control.waitForFinished(60'000) && control.exitStatus() == QProcess::NormalExit
            && control.exitCode() == 0;
    }

    QString m_dumpFolder;
    std::map<qint64, int> m_dumps;
};
