// The program's start on the test desktop with a library of 10,000
// snippets: the time from spawning the executable to its log line that the
// tray is set and the keyboard tap armed (target 300 ms; the library loads
// in the background after it), and the resident memory once the library is
// loaded and the program idles (target 60 MB; reported also without the
// pages of shared libraries). Each run is a fresh process
// over the same data folder, ended with SIGTERM. Then a later start that
// hands the running program more links than one start may bring.

#include "GeneratedLibrary.h"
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

// One hand-over to the running program: the arguments of a later start, or
// a message written straight to its socket as another program of the user
// could; `handled` is the line the program logs once it has dealt with it.
struct HandOver
{
    const char *name;
    QStringList startArguments;
    QByteArray message;
    QString handled;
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
            QStringLiteral("dropped 168 arguments")};
    case 1:
        return {"500_new_snippet_links",
            links(500, QStringLiteral("verbatix://new-snippet?abbr=;x%1&content=text%1")), {},
            QStringLiteral("dropped 468 arguments")};
    case 2:
        return {"10MB_message", {}, InstanceMessage::encode({QString(10 * 1024 * 1024, u'x')}),
            QStringLiteral("because it is too large")};
    default:
        // The largest message the program takes, in as many arguments as fit.
        return {"1MB_of_empty_arguments", {}, InstanceMessage::encode(QStringList(1024 * 1024, QString())),
            QStringLiteral("arguments that are no verbatix: link")};
    }
}

// The hand-overs above (range 0: 200 `verbatix://clipboard` links, 1: 500
// `verbatix://new-snippet` links, 2: a message of ten megabytes, which no
// start's arguments can carry, 3: a megabyte of empty arguments) while the
// program serves a library of 10,000 snippets. `held_ms` is the longest
// round trip of a cheap request on the session bus (answered on the
// program's main thread) sent again and again from the hand-over until 3 s
// after the program logged that it dealt with it (`idle_held_ms` the same
// over 3 s before, with nothing to do); `rss_growth_MB` is the
// program's resident memory then less before the hand-over, after the
// first of three hand-overs (which makes the panels) and after the last.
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
    QDBusConnection bus = QDBusConnection::connectToBus(
        rig.environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("bench-probe"));
    QDBusMessage probe = QDBusMessage::createMethodCall(QStringLiteral("com.corvenhale.Verbatix"),
        QStringLiteral("/com/corvenhale/Verbatix"), QStringLiteral("com.corvenhale.Verbatix.Actions"),
        QStringLiteral("EntitiesForIds"));
    probe << QStringList();
    const auto roundTrip = [&] {
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage answer = bus.call(probe, QDBus::Block, 60000);
        return answer.type() == QDBusMessage::ReplyMessage ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
    };
    if (roundTrip() < 0) {
        state.SkipWithError("the program does not answer on the session bus");
        return;
    }
    // What the same probes meet while the program idles, on this machine now.
    double idleHeld = 0;
    for (QElapsedTimer idle; !idle.isValid() || idle.elapsed() < 3000;) {
        if (!idle.isValid())
            idle.start();
        idleHeld = std::max(idleHeld, roundTrip());
    }
    const HandOver sent = handOver(state.range(0));
    state.SetLabel(sent.name);
    double held = 0;
    double firstGrowth = 0;
    double lastGrowth = 0;
    int handOvers = 0;
    for (auto _ : state) {
        const double before = RunFigures::residentMegabytes(program.process.processId());
        const qsizetype handledBefore = program.printed.count(sent.handled);
        QProcess later;
        QLocalSocket socket;
        if (sent.message.isEmpty()) {
            later.setProcessEnvironment(rig.environment);
            later.start(QStringLiteral(VERBATIX_PROGRAM), sent.startArguments);
        } else {
            socket.connectToServer(
                rig.environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/verbatix.socket"));
            socket.write(sent.message);
        }
        QElapsedTimer sinceHandled;
        while (!sinceHandled.isValid() || sinceHandled.elapsed() < 3000) {
            const double trip = roundTrip();
            if (trip < 0) {
                state.SkipWithError("the program stopped answering on the session bus");
                return;
            }
            held = std::max(held, trip);
            QCoreApplication::processEvents();
            if (!sinceHandled.isValid() && program.output().count(sent.handled) > handledBefore)
                sinceHandled.start();
        }
        later.waitForFinished(20000);
        const double growth = RunFigures::residentMegabytes(program.process.processId()) - before;
        (handOvers++ == 0 ? firstGrowth : lastGrowth) = growth;
    }
    state.counters["held_ms"] = held;
    state.counters["idle_held_ms"] = idleHeld;
    state.counters["rss_growth_first_MB"] = firstGrowth;
    state.counters["rss_growth_last_MB"] = lastGrowth;
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-probe"));
    program.end();
}
BENCHMARK(BM_HandOverOfTooManyLinks)->DenseRange(0, 3)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
