// The program's start on the test desktop with a library of 10,000
// snippets: the time from spawning the executable to its log line that the
// tray is set and the keyboard tap armed (target 300 ms; the library loads
// in the background after it), and the resident memory once the library is
// loaded and the program idles (target 60 MB; reported also without the
// pages of shared libraries). Each run is a fresh process
// over the same data folder, ended with SIGTERM.

#include "GeneratedLibrary.h"
#include "RunFigures.h"
#include "storage/PersistenceService.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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

void BM_SpawnToArmed(benchmark::State &state)
{
    Rig rig;
    if (!rig.prepare(state))
        return;
    double idleMegabytes = 0;
    double idlePrivateMegabytes = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(rig.environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QString printed;
        const auto seen = [&](const QString &text) {
            return waitUntil(
                       [&] {
                           printed += QString::fromUtf8(program.readAll());
                           return printed.contains(text) || program.state() == QProcess::NotRunning;
                       },
                       30s)
                && printed.contains(text);
        };

        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(VERBATIX_PROGRAM), {});
        const bool armed = seen(QStringLiteral("expansion armed"));
        const qint64 elapsedNs = clock.nsecsElapsed();
        if (!armed) {
            state.SkipWithError(("the program did not start: " + printed).toStdString().c_str());
            break;
        }
        state.SetIterationTime(double(elapsedNs) / 1e9);

        state.PauseTiming();
        if (seen(QStringLiteral("launch task finished"))) {
            // Let the background work after the load settle before measuring.
            QEventLoop idle;
            QTimer::singleShot(1s, &idle, &QEventLoop::quit);
            idle.exec();
            idleMegabytes = std::max(idleMegabytes, RunFigures::residentMegabytes(program.processId()));
            idlePrivateMegabytes
                = std::max(idlePrivateMegabytes, RunFigures::privateResidentMegabytes(program.processId()));
        }
        program.terminate();
        program.waitForFinished(20000);
        state.ResumeTiming();
    }
    state.counters["idle_rss_MB"] = idleMegabytes;
    state.counters["idle_rss_private_MB"] = idlePrivateMegabytes;
}
BENCHMARK(BM_SpawnToArmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
