// What the program costs per key while a person types prose that expands
// nothing: the program itself, spawned on the test desktop under openbox
// over a library of 1,000 generated snippets (and the Date & Time starters
// the program adds on its first start), while 1,000 keys are typed on
// the display's own keyboard into the typing target's field, first at a
// person's pace (a key every 12 ms, each held 60-100 ms, so that keys
// overlap), then as a burst (all presses at once, each held as long); the
// median of three rounds.
// Figures: the program's CPU time over all its threads per 1,000 keys,
// from the first key until it has gone quiet again after the last (its idle
// spending over those seconds included), and its main thread's part; what
// it spends idle, per second; and the floor under a program woken once per
// key: what 1,000 bare wake-ups of a thread at the same pace cost on this
// machine under its present load (tens of milliseconds on a busy virtual
// machine).
// Beside it, the main thread's wake-ups and the CPU time per 1,000 keys
// (2,000 keys typed a key every 12 ms and every 120 ms, over libraries of 20
// and 10,000 snippets), against two minimal Qt programs woken by the same
// recorded keys at the same time, all three running at once: a core one and
// a GUI one on xcb with a hidden window (the floor the program is judged
// against, as it must run the GUI loop too). CPU time from the threads' own
// counts, kernel included; wake-ups are how often the main thread went to
// sleep and was woken (its voluntary context switches), per key; page
// faults are those of all of a program's threads, per key.

#include "GeneratedLibrary.h"
#include "ProcessCounters.h"
#include "RunFigures.h"
#include "ThreadCpuTime.h"
#include "e2e/ProgramFolders.h"
#include "e2e/typingmatrix/TypingMatrix.h"
#include "storage/PersistenceService.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "OpenboxDesktop.h"

namespace {

using namespace std::chrono_literals;

constexpr int keys = 1'000;
constexpr std::chrono::milliseconds personsPace(12);
constexpr int roundCount = 3;
const QString field = QStringLiteral("textField");

// Prose of the keys the typist types (no Shift), matching no abbreviation.
QString prose(int count = keys)
{
    const QString sentence = QStringLiteral("the quiet river ran past the old mill, and we walked along it. ");
    QString text;
    while (text.size() < count)
        text += sentence;
    text.truncate(count);
    return text;
}

// The CPU time of a running process so far, all its threads, in milliseconds.
class ProcessClock
{
public:
    explicit ProcessClock(qint64 processId)
        : m_processId(processId)
        , m_valid(clock_getcpuclockid(pid_t(processId), &m_clock) == 0)
    { }

    bool isValid() const { return m_valid; }

    double milliseconds() const
    {
        timespec now {};
        clock_gettime(m_clock, &now);
        return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    }

    // The main thread's share (its id is the process's), from the
    // scheduler's nanosecond count.
    double mainThreadMilliseconds() const
    {
        QFile schedule(QStringLiteral("/proc/%1/schedstat").arg(m_processId));
        if (!schedule.open(QIODevice::ReadOnly))
            return 0;
        return schedule.readAll().split(' ').constFirst().toDouble() / 1e6;
    }

private:
    qint64 m_processId;
    clockid_t m_clock {};
    bool m_valid;
};

// Lets the event loop run for the time, for quiet spells that the program's
// own timers show in.
void runEventLoop(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Until the program has spent no more than `idlePerSecond` over a quarter
// second: it has dealt with every key it was sent.
bool waitUntilQuiet(const ProcessClock &clock, double idlePerSecond)
{
    double last = clock.milliseconds();
    return waitUntil(
        [&] {
            runEventLoop(250ms);
            const double previous = std::exchange(last, clock.milliseconds());
            return last - previous <= idlePerSecond / 4;
        },
        30s);
}

// How many threads the process runs now.
qsizetype threadCount(qint64 processId)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(processId)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Until the threads that start-up work ran on have ended, which would
// otherwise end in a measured round: Qt ends a pooled thread 30 s after its
// last task. Done once the count has held for longer than that.
bool waitUntilStartupThreadsEnd(qint64 processId)
{
    constexpr std::chrono::seconds pooledThreadExpiry(30);
    qsizetype count = threadCount(processId);
    auto heldSince = std::chrono::steady_clock::now();
    return waitUntil(
        [&] {
            runEventLoop(250ms);
            if (const qsizetype now = threadCount(processId); now != count) {
                count = now;
                heldSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - heldSince > pooledThreadExpiry + 5s;
        },
        5min);
}

// The CPU time a thread that does nothing but wake up takes for 1,000
// wake-ups at the pace, on this machine under its present load: the floor
// under a program that is woken once per key.
double wakeUpFloorMilliseconds(std::chrono::milliseconds gap)
{
    const int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
        return 0;
    double milliseconds = 0;
    std::thread sleeper([&] {
        clockid_t clock {};
        pthread_getcpuclockid(pthread_self(), &clock);
        timespec start {};
        clock_gettime(clock, &start);
        // Two wake-ups that came together count as two.
        for (eventfd_t woken = 0; woken < eventfd_t(keys);) {
            pollfd readable {wake, POLLIN, 0};
            poll(&readable, 1, -1);
            eventfd_t count = 0;
            eventfd_read(wake, &count);
            woken += count;
        }
        timespec end {};
        clock_gettime(clock, &end);
        milliseconds = double(end.tv_sec - start.tv_sec) * 1000 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    });
    const auto start = std::chrono::steady_clock::now();
    for (int key = 1; key <= keys; ++key) {
        std::this_thread::sleep_until(start + key * gap);
        eventfd_write(wake, 1);
    }
    sleeper.join();
    close(wake);
    return milliseconds;
}

struct Figures
{
    double total = 0;
    double mainThread = 0;
};

class Rig
{
public:
    // Empty when the program runs over a library of `snippets` and its
    // expansion is armed; else why not. The command runs the program, as
    // itself or under a tool.
    QString start(const DesktopSession &session, int snippets = 1'000,
        const QStringList &command = {QStringLiteral(VERBATIX_PROGRAM)}, std::chrono::seconds startLimit = 30s)
    {
        if (!m_data.isValid())
            return QStringLiteral("no temporary folder");
        qputenv("VERBATIX_DATA_DIR", m_data.path().toUtf8());
        if (PersistenceService().saveSnippets(generatedLibrary(snippets)))
            return QStringLiteral("the library could not be written");
        // As after the first launch: the session's accessibility is on and
        // the welcome has been seen.
        const QString accessibilityFailure = session.run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                QStringLiteral("variant:boolean:true")});
        if (!accessibilityFailure.isEmpty())
            return accessibilityFailure;
        m_folders.markLaunchedBefore();
        m_program.setProcessEnvironment(m_folders.environment(session.environment(), m_data.path()));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(command.constFirst(), command.mid(1));
        if (!printed(QStringLiteral("launch task finished"), startLimit))
            return QStringLiteral("the program did not start: ") + m_printed;
        m_target = std::make_unique<TypingTarget>(session);
        if (!m_target->startFailure().isEmpty())
            return m_target->startFailure();
        QProcess activate;
        activate.setProcessEnvironment(session.environment());
        activate.start(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(m_target->windowId())});
        activate.waitForFinished();
        if (!m_target->focus(field) || !m_target->setText(field, QString()))
            return QStringLiteral("the typing target's field took no focus");
        return QString();
    }

    ~Rig()
    {
        m_target.reset();
        m_program.terminate();
        m_program.waitForFinished(20000);
    }

    qint64 processId() const { return m_program.processId(); }
    TypingTarget &target() { return *m_target; }

private:
    bool printed(const QString &text, std::chrono::seconds limit)
    {
        return waitUntil(
                   [&] {
                       m_printed += QString::fromUtf8(m_program.readAll());
                       return m_printed.contains(text) || m_program.state() == QProcess::NotRunning;
                   },
                   limit)
            && m_printed.contains(text);
    }

    QTemporaryDir m_data;
    ProgramFolders m_folders;
    QProcess m_program;
    QString m_printed;
    std::unique_ptr<TypingTarget> m_target;
};

// Types the text into the target's field and waits until the target shows
// it and the program has gone quiet again; empty when it has, else what
// went wrong.
QString typeUntilDealtWith(Rig &rig, TypingMatrix::Typist &typist, const QString &text, std::chrono::milliseconds gap,
    const ProcessClock &clock, double idlePerSecond)
{
    typist.type(text, gap);
    if (!rig.target().waitForText(field, text))
        return QStringLiteral("the target showed \"%1\", not the typed prose").arg(rig.target().text(field));
    // Twice the idle rate, so that the idle program's own noise ends the wait.
    if (!waitUntilQuiet(clock, std::max(2 * idlePerSecond, 2.0)))
        return QStringLiteral("the program did not go quiet after the keys");
    return QString();
}

void BM_ProgramCpuPerThousandKeys(benchmark::State &state)
{
    DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    Rig rig;
    if (const QString failure = rig.start(session); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    const ProcessClock clock(rig.processId());
    if (!clock.isValid()) {
        state.SkipWithError("the program's CPU clock cannot be read");
        return;
    }
    TypingMatrix::Typist typist;
    const QString text = prose();

    // Quiet before measuring: the library's load and the first focus
    // queries stay out of the figures, and so do the ends of the threads
    // they ran on.
    waitUntilQuiet(clock, 8);
    if (!waitUntilStartupThreadsEnd(rig.processId())) {
        state.SkipWithError("the program's start-up threads did not end");
        return;
    }
    const double idleBefore = clock.milliseconds();
    runEventLoop(2s);
    const double idlePerSecond = (clock.milliseconds() - idleBefore) / 2;

    QString failure;
    const auto typeOnce = [&](std::chrono::milliseconds gap) -> std::optional<Figures> {
        if (!rig.target().setText(field, QString())) {
            failure = QStringLiteral("the typing target's field could not be emptied");
            return std::nullopt;
        }
        const Figures before {clock.milliseconds(), clock.mainThreadMilliseconds()};
        failure = typeUntilDealtWith(rig, typist, text, gap, clock, idlePerSecond);
        if (!failure.isEmpty())
            return std::nullopt;
        const double scale = 1000.0 / keys;
        return Figures {(clock.milliseconds() - before.total) * scale,
            (clock.mainThreadMilliseconds() - before.mainThread) * scale};
    };
    // The median of a few rounds, as the machine's other work comes and goes.
    std::map<std::string, std::vector<double>> rounds;
    for (auto _ : state) {
        for (int round = 0; round < roundCount; ++round) {
            const std::optional<Figures> atPace = typeOnce(personsPace);
            const std::optional<Figures> asBurst = typeOnce(0ms);
            if (!atPace || !asBurst) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
            rounds["pace_cpu_ms_per_1000_keys"].push_back(atPace->total);
            rounds["pace_main_thread_ms_per_1000_keys"].push_back(atPace->mainThread);
            rounds["burst_cpu_ms_per_1000_keys"].push_back(asBurst->total);
            rounds["burst_main_thread_ms_per_1000_keys"].push_back(asBurst->mainThread);
            rounds["pace_wake_up_floor_ms_per_1000_keys"].push_back(wakeUpFloorMilliseconds(personsPace));
        }
    }
    for (const auto &[name, values] : rounds)
        state.counters[name] = RunFigures::percentile(values, 0.5);
    state.counters["idle_cpu_ms_per_s"] = idlePerSecond;
}
BENCHMARK(BM_ProgramCpuPerThousandKeys)->Iterations(1)->Unit(benchmark::kSecond);

// How often a thread of a process has gone to sleep and been woken again.
qint64 threadWakes(qint64 processId, qint64 threadId)
{
    QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(processId).arg(threadId));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray label = "voluntary_ctxt_switches:";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed().toLongLong();
    }
    return 0;
}

qint64 mainThreadWakes(qint64 processId)
{
    return threadWakes(processId, processId);
}

// The page faults that a process's threads, live or ended, have taken
// without reading a disk: a count the machine's load does not move, which
// rises where a key touches memory the process has not touched before, or
// gave back.
qint64 minorPageFaults(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // After the command's name, which may hold spaces: the state, then six
    // numbers, then the minor faults.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields[7].toLongLong() : 0;
}

// How often each of a process's threads has gone to sleep and been woken
// again, by thread name (threads of one name together).
std::map<std::string, qint64> wakesByThread(qint64 processId)
{
    std::map<std::string, qint64> wakes;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(processId));
    for (const QString &thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(thread + QStringLiteral("/comm")));
        if (!name.open(QIODevice::ReadOnly))
            continue;
        wakes[name.readAll().trimmed().toStdString()] += threadWakes(processId, thread.toLongLong());
    }
    return wakes;
}

// A floor program, running until the rig ends.
class FloorProgram
{
public:
    // Empty once it records the display's keys; else why not. The command
    // runs the program, as itself or under a tool: the core floor, or with
    // --gui the GUI one.
    QString start(const DesktopSession &session, const QStringList &command, std::chrono::seconds startLimit = 30s)
    {
        m_program.setProcessEnvironment(session.environment());
        m_program.start(command.constFirst(), command.mid(1));
        const bool recording = waitUntil(
            [&] { return m_program.canReadLine() || m_program.state() == QProcess::NotRunning; }, startLimit);
        if (!recording || !m_program.readLine().startsWith("recording"))
            return QStringLiteral("the floor program did not record the keys");
        return QString();
    }

    ~FloorProgram()
    {
        m_program.terminate();
        m_program.waitForFinished(20000);
    }

    qint64 processId() const { return m_program.processId(); }

private:
    QProcess m_program;
};

// The CPU and wake-ups of one process over a stretch of typing, and its
// main thread's system calls (none where they cannot be counted).
struct Spending
{
    double cpuMilliseconds = 0;
    qint64 wakes = 0;
    qint64 mainThreadSyscalls = 0;
    std::map<std::string, qint64> wakesByThread;
    double mainThreadCpuMilliseconds = 0;
    qint64 minorPageFaults = 0;
};

class SpendingMeter
{
public:
    explicit SpendingMeter(qint64 processId)
        : m_processId(processId)
        , m_clock(processId)
        , m_threads(processId)
        , m_mainThreadSyscalls(processId)
    { }

    bool isValid() const { return m_clock.isValid() && m_threads.isValid(); }
    bool countsSyscalls() const { return m_mainThreadSyscalls.isValid(); }
    const ProcessClock &clock() const { return m_clock; }
    Spending now()
    {
        return {m_threads.milliseconds(), mainThreadWakes(m_processId), m_mainThreadSyscalls.count(),
            wakesByThread(m_processId), m_threads.mainThreadMilliseconds(), minorPageFaults(m_processId)};
    }

private:
    qint64 m_processId;
    ProcessClock m_clock;
    ThreadCpuTime m_threads;
    SyscallCounter m_mainThreadSyscalls;
};

// Fewer keys at the slow pace, so that a round takes well under a minute.
int keyCountAt(std::chrono::milliseconds gap)
{
    return gap >= 100ms ? 300 : keys;
}

// A command as it is run: as itself, or under a tool.
using CommandRun = std::function<QStringList(QStringList command)>;
QStringList asItself(QStringList command)
{
    return command;
}

// Starts the program over a library of `snippets`, then the core floor and
// the GUI floor, each through `run` and each given `startLimit` to start;
// empty when all three run, else why not.
QString startWithFloors(const DesktopSession &session, int snippets, Rig &rig, FloorProgram &coreFloor,
    FloorProgram &guiFloor, const CommandRun &run = asItself, std::chrono::seconds startLimit = 30s)
{
    QString failure = rig.start(session, snippets, run({QStringLiteral(VERBATIX_PROGRAM)}), startLimit);
    if (failure.isEmpty())
        failure = coreFloor.start(session, run({QStringLiteral(VERBATIX_FLOOR_PROGRAM)}), startLimit);
    if (failure.isEmpty())
        failure = guiFloor.start(
            session, run({QStringLiteral(VERBATIX_FLOOR_PROGRAM), QStringLiteral("--gui")}), startLimit);
    return failure;
}

// The keys of one round against the floors, and how many rounds: one at the
// slow pace, where a round takes four minutes.
constexpr int floorRoundKeys = 2'000;
int floorRoundsAt(std::chrono::milliseconds gap)
{
    return gap >= 100ms ? 1 : roundCount;
}

double loadAverage()
{
    double load[1] {};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

// Arguments: the pace (milliseconds between keys) and the library's size.
void BM_WakesAndCpuAgainstFloor(benchmark::State &state)
{
    const std::chrono::milliseconds gap(state.range(0));
    const int snippets = int(state.range(1));
    DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    Rig rig;
    FloorProgram coreFloor;
    FloorProgram guiFloor;
    if (const QString failure = startWithFloors(session, snippets, rig, coreFloor, guiFloor); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    SpendingMeter program(rig.processId());
    SpendingMeter coreFloorMeter(coreFloor.processId());
    SpendingMeter guiFloorMeter(guiFloor.processId());
    if (!program.isValid() || !coreFloorMeter.isValid() || !guiFloorMeter.isValid()) {
        state.SkipWithError("a CPU clock cannot be read");
        return;
    }
    TypingMatrix::Typist typist;
    const QString text = prose(floorRoundKeys);

    waitUntilQuiet(program.clock(), 8);
    if (!waitUntilStartupThreadsEnd(rig.processId())) {
        state.SkipWithError("the program's start-up threads did not end");
        return;
    }
    const Spending idleBefore = program.now();
    runEventLoop(2s);
    const Spending idleAfter = program.now();
    const double idlePerSecond = (idleAfter.cpuMilliseconds - idleBefore.cpuMilliseconds) / 2;

    const double perThousand = 1000.0 / floorRoundKeys;
    std::map<std::string, std::vector<double>> rounds;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        for (int round = 0; round < floorRoundsAt(gap); ++round) {
            if (!rig.target().setText(field, QString())) {
                state.SkipWithError("the typing target's field could not be emptied");
                return;
            }
            const Spending programBefore = program.now();
            const Spending coreBefore = coreFloorMeter.now();
            const Spending guiBefore = guiFloorMeter.now();
            if (const QString failure = typeUntilDealtWith(rig, typist, text, gap, program.clock(), idlePerSecond);
                !failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
            const Spending programAfter = program.now();
            const Spending coreAfter = coreFloorMeter.now();
            const Spending guiAfter = guiFloorMeter.now();
            const double programCpu = (programAfter.cpuMilliseconds - programBefore.cpuMilliseconds) * perThousand;
            const double coreCpu = (coreAfter.cpuMilliseconds - coreBefore.cpuMilliseconds) * perThousand;
            const double guiCpu = (guiAfter.cpuMilliseconds - guiBefore.cpuMilliseconds) * perThousand;
            const auto wakesPerKey = [](const Spending &before, const Spending &after) {
                return double(after.wakes - before.wakes) / floorRoundKeys;
            };
            rounds["program_wakes_per_key"].push_back(wakesPerKey(programBefore, programAfter));
            rounds["core_floor_wakes_per_key"].push_back(wakesPerKey(coreBefore, coreAfter));
            rounds["gui_floor_wakes_per_key"].push_back(wakesPerKey(guiBefore, guiAfter));
            const auto faultsPerKey = [](const Spending &before, const Spending &after) {
                return double(after.minorPageFaults - before.minorPageFaults) / floorRoundKeys;
            };
            rounds["program_page_faults_per_key"].push_back(faultsPerKey(programBefore, programAfter));
            rounds["gui_floor_page_faults_per_key"].push_back(faultsPerKey(guiBefore, guiAfter));
            rounds["program_cpu_ms_per_1000_keys"].push_back(programCpu);
            rounds["program_main_thread_cpu_ms_per_1000_keys"].push_back(
                (programAfter.mainThreadCpuMilliseconds - programBefore.mainThreadCpuMilliseconds) * perThousand);
            rounds["core_floor_cpu_ms_per_1000_keys"].push_back(coreCpu);
            rounds["gui_floor_cpu_ms_per_1000_keys"].push_back(guiCpu);
            rounds["cpu_above_gui_floor_percent"].push_back(guiCpu > 0 ? (programCpu / guiCpu - 1) * 100 : 0);
            rounds["cpu_above_core_floor_percent"].push_back(coreCpu > 0 ? (programCpu / coreCpu - 1) * 100 : 0);
            // Which threads a key wakes, and how often (threads that came or
            // went meanwhile count from zero).
            for (const auto &[thread, wakes] : programAfter.wakesByThread) {
                const auto before = programBefore.wakesByThread.find(thread);
                rounds["program_wakes_per_key_thread_" + thread].push_back(
                    double(wakes - (before == programBefore.wakesByThread.end() ? 0 : before->second))
                    / floorRoundKeys);
            }
            if (program.countsSyscalls() && guiFloorMeter.countsSyscalls()) {
                rounds["program_main_thread_syscalls_per_key"].push_back(
                    double(programAfter.mainThreadSyscalls - programBefore.mainThreadSyscalls) / floorRoundKeys);
                rounds["gui_floor_main_thread_syscalls_per_key"].push_back(
                    double(guiAfter.mainThreadSyscalls - guiBefore.mainThreadSyscalls) / floorRoundKeys);
            }
        }
    }
    for (const auto &[name, values] : rounds)
        state.counters[name] = RunFigures::percentile(values, 0.5);
    state.counters["idle_wakes_per_s"] = double(idleAfter.wakes - idleBefore.wakes) / 2;
    state.counters["load_average_1min_before"] = loadBefore;
    state.counters["load_average_1min_after"] = loadAverage();
}
BENCHMARK(BM_WakesAndCpuAgainstFloor)
    ->ArgNames({"gap_ms", "snippets"})
    ->ArgsProduct({{12, 120}, {20, 10'000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The user-mode instructions per key of the program and of both floors, all
// run under callgrind and counted over the same keys typed a key every 12
// and every 120 ms, over libraries of 20 and 10,000 snippets: a figure that,
// unlike CPU time, the machine's load does not move. All run many times
// slower under the simulation, so that at the fast pace more keys come in
// one wake-up than they would without it. Beside them, the code a key runs,
// in distinct cache lines and pages: after the process slept between keys,
// each is a cold fetch, and a key costs more for them than for its
// instructions.
// Arguments: the pace (milliseconds between keys) and the library's size.
void BM_InstructionsPerKeyAgainstFloor(benchmark::State &state)
{
    if (!CallgrindCounter::isInstalled()) {
        state.SkipWithError("valgrind is not installed");
        return;
    }
    const std::chrono::milliseconds gap(state.range(0));
    const int snippets = int(state.range(1));
    const int keyCount = keyCountAt(gap);
    DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    // VERBATIX_CALLGRIND_DUMPS names a folder that keeps the dumps, for
    // callgrind_annotate.
    const QTemporaryDir dumps;
    const QString keptDumps = qEnvironmentVariable("VERBATIX_CALLGRIND_DUMPS");
    CallgrindCounter counter(keptDumps.isEmpty() ? dumps.path() : keptDumps);
    Rig rig;
    FloorProgram coreFloor;
    FloorProgram guiFloor;
    // A start under the simulation, over a large library on a loaded
    // machine, takes minutes.
    constexpr std::chrono::minutes startUnderCallgrind(5);
    if (const QString failure = startWithFloors(
            session, snippets, rig, coreFloor, guiFloor,
            [&counter](const QStringList &command) { return counter.command(command); }, startUnderCallgrind);
        !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    const ProcessClock programClock(rig.processId());
    TypingMatrix::Typist typist;
    const QString text = prose().left(keyCount);

    waitUntilQuiet(programClock, 8);
    if (!waitUntilStartupThreadsEnd(rig.processId())) {
        state.SkipWithError("the program's start-up threads did not end");
        return;
    }
    const double idleBefore = programClock.milliseconds();
    runEventLoop(2s);
    const double idlePerSecond = (programClock.milliseconds() - idleBefore) / 2;

    const std::array<qint64, 3> processes {rig.processId(), coreFloor.processId(), guiFloor.processId()};
    std::map<std::string, std::vector<double>> rounds;
    for (auto _ : state) {
        for (int round = 0; round < roundCount; ++round) {
            if (!rig.target().setText(field, QString())) {
                state.SkipWithError("the typing target's field could not be emptied");
                return;
            }
            if (!std::all_of(
                    processes.begin(), processes.end(), [&](qint64 process) { return counter.begin(process); })) {
                state.SkipWithError("callgrind did not start counting");
                return;
            }
            if (const QString failure = typeUntilDealtWith(rig, typist, text, gap, programClock, idlePerSecond);
                !failure.isEmpty()) {
                state.SkipWithError(failure.toStdString().c_str());
                return;
            }
            std::array<double, 3> perKey {};
            for (size_t process = 0; process < processes.size(); ++process) {
                // The code run on at least half the keys: each key's own.
                const std::optional<CallgrindCounter::Counts> counts = counter.end(processes[process], keyCount / 2);
                if (!counts) {
                    state.SkipWithError("callgrind's counts could not be read");
                    return;
                }
                perKey[process] = double(counts->instructions) / keyCount;
                const std::string name = std::array {"program", "core_floor", "gui_floor"}[process];
                rounds[name + "_code_lines_a_key_runs"].push_back(double(counts->codeLines));
                rounds[name + "_code_pages_a_key_runs"].push_back(double(counts->codePages));
            }
            const auto [program, core, gui] = perKey;
            rounds["program_instructions_per_key"].push_back(program);
            rounds["core_floor_instructions_per_key"].push_back(core);
            rounds["gui_floor_instructions_per_key"].push_back(gui);
            rounds["instructions_above_core_floor_percent"].push_back((program / core - 1) * 100);
            rounds["instructions_above_gui_floor_percent"].push_back((program / gui - 1) * 100);
        }
    }
    for (const auto &[name, values] : rounds)
        state.counters[name] = RunFigures::percentile(values, 0.5);
}
BENCHMARK(BM_InstructionsPerKeyAgainstFloor)
    ->ArgNames({"gap_ms", "snippets"})
    ->ArgsProduct({{12, 120}, {20, 10'000}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
