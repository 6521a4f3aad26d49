// The program's start on the test desktop with a library of 10,000
// snippets: the time from spawning the executable to its log line that the
// tray is set and the keyboard tap armed (target 300 ms; the library loads
// in the background after it), and the resident memory once the library is
// loaded and the program idles (target 60 MB; reported also without the
// pages of shared libraries). Each run is a fresh process
// over the same data folder, ended with SIGTERM. Then a later start that
// hands the running program more links than one start may bring.

#include "GeneratedLibrary.h"
#include "HostileBusRequests.h"
#include "RunFigures.h"
#include "platform/linux/InstanceMessage.h"
#include "storage/PersistenceService.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

struct Rig
{
    QTemporaryDir folder;
    QProcessEnvironment environment;

    bool prepare(benchmark::State &state)
    {
        DesktopSession &session = DesktopSession::shared();
        if (!session.displayFailure().isEmpty() || !session.busFailure().isEmpty()) {
            state.SkipWithError("no test desktop can start here");
            return false;
        }
        QDir root(folder.path());
        for (const char *name : {"data", "config", "runtime"})
            root.mkpath(QLatin1StringView(name));
        QFile::setPermissions(
            folder.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = session.environment();
        environment.insert(QStringLiteral("VERBATIX_DATA_DIR"), folder.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("VERBATIX_TEST_HARNESS"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        qputenv("VERBATIX_DATA_DIR", folder.filePath(QStringLiteral("data")).toUtf8());
        if (PersistenceService().saveSnippets(generatedLibrary(10000))) {
            state.SkipWithError("the library could not be written");
            return false;
        }
        return true;
    }
};

// The program over the rig's folders, with all that it printed so far.
struct SpawnedProgram
{
    explicit SpawnedProgram(const QProcessEnvironment &environment)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }

    void start() { process.start(QStringLiteral(VERBATIX_PROGRAM), {}); }

    const QString &output()
    {
        printed += QString::fromUtf8(process.readAll());
        return printed;
    }

    // Until the program prints the text or ends; whether it printed it.
    bool prints(const QString &text, std::chrono::milliseconds ceiling)
    {
        return waitUntil([&] { return output().contains(text) || process.state() == QProcess::NotRunning; }, ceiling)
            && printed.contains(text);
    }

    void end()
    {
        process.terminate();
        process.waitForFinished(20000);
    }

    QProcess process;
    QString printed;
};

void BM_SpawnToArmed(benchmark::State &state)
{
    Rig rig;
    if (!rig.prepare(state))
        return;
    double idleMegabytes = 0;
    double idlePrivateMegabytes = 0;
    for (auto _ : state) {
        SpawnedProgram program(rig.environment);
        QElapsedTimer clock;
        clock.start();
        program.start();
        const bool armed = program.prints(QStringLiteral("expansion armed"), 30s);
        const qint64 elapsedNs = clock.nsecsElapsed();
        if (!armed) {
            state.SkipWithError(("the program did not start: " + program.printed).toStdString().c_str());
            break;
        }
        state.SetIterationTime(double(elapsedNs) / 1e9);

        state.PauseTiming();
        if (program.prints(QStringLiteral("launch task finished"), 30s)) {
            // Let the background work after the load settle before measuring.
            QEventLoop idle;
            QTimer::singleShot(1s, &idle, &QEventLoop::quit);
            idle.exec();
            const qint64 id = program.process.processId();
            idleMegabytes = std::max(idleMegabytes, RunFigures::residentMegabytes(id));
            idlePrivateMegabytes = std::max(idlePrivateMegabytes, RunFigures::privateResidentMegabytes(id));
        }
        program.end();
        state.ResumeTiming();
    }
    state.counters["idle_rss_MB"] = idleMegabytes;
    state.counters["idle_rss_private_MB"] = idlePrivateMegabytes;
}
BENCHMARK(BM_SpawnToArmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One hand-over to the running program: the arguments of a later start, a
// message written straight to its socket as another program of the user
// could, or hostile calls on the session bus from another program;
// `handled` is the line the program logs once it has dealt with it, none
// where the sender ends once all is answered.
struct HandOver
{
    const char *name;
    QStringList startArguments;
    QByteArray message;
    QString handled;
    QStringList busRequests;
};

HandOver handOver(qint64 kind)
{
    const auto links = [](int count, const QString &link) {
        QStringList arguments;
        for (int i = 0; i < count; ++i)
            arguments << link.arg(i);
        return arguments;
    };
    switch (kind) {
    case 0:
        return {"200_clipboard_links", links(200, QStringLiteral("verbatix://clipboard")), {},
            QStringLiteral("dropped 168 arguments"), {}};
    case 1:
        return {"500_new_snippet_links", links(500, QStringLiteral("verbatix://new-snippet?abbr=;x%1&content=text%1")),
            {}, QStringLiteral("dropped 468 arguments"), {}};
    case 2:
        return {"10MB_message", {}, InstanceMessage::encode({QString(10 * 1024 * 1024, u'x')}),
            QStringLiteral("because it is too large"), {}};
    case 3:
        // The largest message the program takes, in as many arguments as fit.
        return {"1MB_of_empty_arguments", {}, InstanceMessage::encode(QStringList(1024 * 1024, QString())),
            QStringLiteral("dropped 1047552 arguments"), {}};
    default: {
        QStringList burst;
        for (const HostileBusRequests::Request &request : HostileBusRequests::all())
            burst << QLatin1StringView(request.name);
        return {"bus_burst", {}, {}, {}, burst};
    }
    }
}

// The round trips of the probes sent over some time, and what to report of them.
struct RoundTrips
{
    void report(benchmark::State &state, const std::string &prefix) const
    {
        state.counters[prefix + "held_ms"] = RunFigures::percentile(trips, 1);
        state.counters[prefix + "p99_ms"] = RunFigures::percentile(trips, 0.99);
        state.counters[prefix + "median_ms"] = RunFigures::percentile(trips, 0.5);
    }

    std::vector<double> trips;
};

// Two cheap requests to the running program, each answered on its main
// thread: a later start's link that is refused (link expansion is off),
// whose receipt the program writes once it has taken the message, and a
// call on the session bus, which also waits for everything that the bus and
// the program's bus connection carry before it.
class Probes
{
public:
    explicit Probes(const QProcessEnvironment &environment)
        : m_socketPath(environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/verbatix.socket"))
        , m_busName(QStringLiteral("bench-probe-%1").arg(quintptr(this)))
        , m_bus(QDBusConnection::connectToBus(environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), m_busName))
        , m_call(QDBusMessage::createMethodCall(QStringLiteral("com.corvenhale.Verbatix"),
              QStringLiteral("/com/corvenhale/Verbatix"), QStringLiteral("com.corvenhale.Verbatix.Actions"),
              QStringLiteral("EntitiesForIds")))
    {
        m_call << QStringList();
    }

    ~Probes() { QDBusConnection::disconnectFromBus(m_busName); }

    // One probe of each kind; false when the program did not answer one.
    bool probe()
    {
        const double handOver = handOverTrip();
        const double call = callTrip();
        if (handOver < 0 || call < 0)
            return false;
        handOvers.trips.push_back(handOver);
        calls.trips.push_back(call);
        return true;
    }

    void report(benchmark::State &state, const std::string &prefix) const
    {
        handOvers.report(state, prefix);
        calls.report(state, prefix + "bus_");
    }

    RoundTrips handOvers;
    RoundTrips calls;

private:
    double handOverTrip()
    {
        QElapsedTimer clock;
        clock.start();
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (!socket.waitForConnected(60000))
            return -1;
        socket.write(InstanceMessage::encode({QStringLiteral("verbatix://expand?abbr=probe")}));
        while (socket.bytesAvailable() == 0 && socket.waitForReadyRead(60000)) { }
        return socket.read(1) == QByteArray(1, InstanceMessage::receipt) ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }

    double callTrip()
    {
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage answer = m_bus.call(m_call, QDBus::Block, 60000);
        return answer.type() == QDBusMessage::ReplyMessage ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }

    QString m_socketPath;
    QString m_busName;
    QDBusConnection m_bus;
    QDBusMessage m_call;
};

// The hand-overs above (range 0: 200 `verbatix://clipboard` links, 1: 500
// `verbatix://new-snippet` links, 2: a message of ten megabytes, which no
// start's arguments can carry, 3: a megabyte of empty arguments, 4: the
// hostile calls of HostileBusRequests.h one after another) while the
// program serves a library of 10,000 snippets. Every sender is a process
// other than the program. `held_ms`, `p99_ms` and `median_ms` are the
// longest, the tail and the middle of the round trips of a refused link
// handed over on the socket, and the `bus_` figures of a cheap call on the
// session bus (Probes), sent again and again from the hand-over until 3 s
// after the program dealt with it (the `idle_` figures the same over 3 s
// before, with nothing to do); `rss_growth_MB` is the program's resident
// memory then less before the hand-over, after the first of three
// hand-overs (which makes the panels) and after the last.
void BM_HandOverOfTooManyLinks(benchmark::State &state)
{
    Rig rig;
    if (!rig.prepare(state))
        return;
    SpawnedProgram program(rig.environment);
    program.start();
    if (!program.prints(QStringLiteral("launch task finished"), 60s)) {
        state.SkipWithError(("the program did not start: " + program.printed).toStdString().c_str());
        return;
    }
    Probes probes(rig.environment);
    if (!probes.probe()) {
        state.SkipWithError("the program does not answer a hand-over or a call on the session bus");
        return;
    }
    // What the same probes meet while the program idles, on this machine now.
    Probes idle(rig.environment);
    for (QElapsedTimer idling; !idling.isValid() || idling.elapsed() < 3000;) {
        if (!idling.isValid())
            idling.start();
        idle.probe();
        // Reads what the program logs, which would block it once the pipe is full.
        QCoreApplication::processEvents();
    }
    const HandOver sent = handOver(state.range(0));
    state.SetLabel(sent.name);
    double firstGrowth = 0;
    double lastGrowth = 0;
    int handOvers = 0;
    for (auto _ : state) {
        const double before = RunFigures::residentMegabytes(program.process.processId());
        const qsizetype handledBefore = program.printed.count(sent.handled);
        QProcess later;
        QLocalSocket socket;
        later.setProcessEnvironment(rig.environment);
        if (!sent.busRequests.isEmpty()) {
            later.start(QStringLiteral(BUS_REQUEST_SENDER), sent.busRequests);
            later.write("go\n");
        } else if (sent.message.isEmpty()) {
            later.start(QStringLiteral(VERBATIX_PROGRAM), sent.startArguments);
        } else {
            socket.connectToServer(
                rig.environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/verbatix.socket"));
            socket.write(sent.message);
        }
        QElapsedTimer sinceHandled;
        while (!sinceHandled.isValid() || sinceHandled.elapsed() < 3000) {
            if (!probes.probe()) {
                state.SkipWithError("the program stopped answering");
                return;
            }
            QCoreApplication::processEvents();
            const bool handled = sent.handled.isEmpty() ? later.state() == QProcess::NotRunning
                                                        : program.output().count(sent.handled) > handledBefore;
            if (!sinceHandled.isValid() && handled)
                sinceHandled.start();
        }
        later.waitForFinished(20000);
        const double growth = RunFigures::residentMegabytes(program.process.processId()) - before;
        (handOvers++ == 0 ? firstGrowth : lastGrowth) = growth;
    }
    probes.report(state, "");
    idle.report(state, "idle_");
    state.counters["rss_growth_first_MB"] = firstGrowth;
    state.counters["rss_growth_last_MB"] = lastGrowth;
    program.end();
}
BENCHMARK(BM_HandOverOfTooManyLinks)->DenseRange(0, 4)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
