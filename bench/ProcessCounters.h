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
#include <set>
#include <utility>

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
            QStringLiteral("--instr-atstart=no"), QStringLiteral("--dump-instr=yes"),
            QStringLiteral("--compress-pos=no"), QStringLiteral("--callgrind-out-file=%1/%p").arg(m_dumpFolder)};
        return valgrind + program;
    }

    // Counting from zero.
    bool begin(qint64 processId) const
    {
        return control(processId, QStringLiteral("--instr=on")) && control(processId, QStringLiteral("--zero"));
    }

    // What ran between begin() and end(): the instructions, and the code
    // that ran at least `runs` times (on most keys, not in a one-off) as
    // distinct 64-byte lines and 4 KiB pages. A key that comes after the
    // process slept finds its caches and address translations cold, and
    // costs in proportion to what it touches more than to its instructions.
    struct Counts
    {
        qint64 instructions = 0;
        qint64 codeLines = 0;
        qint64 codePages = 0;
    };

    // Counting stops.
    std::optional<Counts> end(qint64 processId, qint64 runs)
    {
        const bool dumped = control(processId, QStringLiteral("--dump"));
        control(processId, QStringLiteral("--instr=off"));
        if (!dumped)
            return std::nullopt;
        // Callgrind numbers its dumps from 1, per process.
        QFile dump(QStringLiteral("%1/%2.%3").arg(m_dumpFolder).arg(processId).arg(++m_dumps[processId]));
        if (!dump.open(QIODevice::ReadOnly))
            return std::nullopt;
        Counts counts;
        // Instruction addresses (with the object they lie in, as callgrind
        // names it) and how often each ran. A cost line gives the positions
        // (the address first), then the events, instructions first; the line
        // after a "calls=" gives a call's inclusive cost, not its own.
        std::map<std::pair<QByteArray, quint64>, qint64> ran;
        qsizetype positions = 1;
        QByteArray object;
        bool isCallCost = false;
        while (!dump.atEnd()) {
            const QByteArray line = dump.readLine().trimmed();
            if (line.startsWith("positions:"))
                positions = line.mid(10).simplified().split(' ').size();
            else if (line.startsWith("summary:"))
                counts.instructions = line.mid(8).trimmed().split(' ').constFirst().toLongLong();
            else if (line.startsWith("ob="))
                object = line.mid(3, line.indexOf(')') - 2);
            else if (line.startsWith("calls="))
                isCallCost = true;
            else if (line.startsWith("0x") && !std::exchange(isCallCost, false)) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() > positions)
                    ran[{object, fields[0].toULongLong(nullptr, 16)}] += fields[positions].toLongLong();
            }
        }
        std::set<std::pair<QByteArray, quint64>> lines;
        std::set<std::pair<QByteArray, quint64>> pages;
        for (const auto &[instruction, count] : ran) {
            if (count < runs)
                continue;
            lines.insert({instruction.first, instruction.second / 64});
            pages.insert({instruction.first, instruction.second / 4096});
        }
        counts.codeLines = qint64(lines.size());
        counts.codePages = qint64(pages.size());
        return counts.instructions > 0 ? std::optional(counts) : std::nullopt;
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
