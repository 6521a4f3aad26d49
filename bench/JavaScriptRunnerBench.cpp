#include "platform/linux/LinuxScriptServiceConnection.h"
#include "platform/linux/ScriptRunnerLauncher.h"
#include "providers/JavaScriptRunner.h"

#include <QCoreApplication>
#include <QFuture>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// Round trips of a trivial script through real runner processes: fresh
// context, evaluation and reply, from a runner started ahead (each repetition
// waits, untimed, until the spare is ready) or, for comparison, from a runner
// started for the run. Reports the median and the 95th percentile over the
// repetitions; and how long a memory bomb takes to end. The runner is the one next to this program's build tree, or
// VERBATIX_JSRUNNER_PATH.

namespace {

double percentile(const std::vector<double> &samples, double fraction)
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(fraction * double(sorted.size() - 1))];
}

QString runnerPath()
{
    if (qEnvironmentVariableIsEmpty("VERBATIX_JSRUNNER_PATH"))
        qputenv("VERBATIX_JSRUNNER_PATH", VERBATIX_JSRUNNER_BUILD_PATH);
    return ScriptRunnerLauncher::defaultRunnerPath();
}

struct Client
{
    explicit Client(ScriptRunnerLauncher::Spare spare)
        : launcher(std::make_shared<ScriptRunnerLauncher>(runnerPath(), spare))
        , runner(LinuxScriptServiceConnection::connector(launcher), [] { return QtFuture::makeReadyFuture(QString()); })
    { }

    std::shared_ptr<ScriptRunnerLauncher> launcher;
    JavaScriptRunner runner;
};

void roundTrips(benchmark::State &state, Client &client, bool waitForSpare)
{
    const int parallel = int(state.range(0));
    for (auto _ : state) {
        if (waitForSpare) {
            state.PauseTiming();
            while (!client.launcher->isSpareReady())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            state.ResumeTiming();
        }
        std::vector<QCoro::Task<JavaScriptResult>> runs;
        for (int i = 0; i < parallel; ++i)
            runs.push_back(client.runner.execute(QStringLiteral("1 + 2")));
        for (auto &run : runs) {
            const JavaScriptResult result = QCoro::waitFor(run);
            if (result.output != QStringLiteral("3"))
                state.SkipWithError(qPrintable(result.error ? result.error->description() : result.output));
        }
    }
}

void BM_TrivialScriptRoundTripWithReadyRunner(benchmark::State &state)
{
    static Client client(ScriptRunnerLauncher::Spare::Kept);
    // The first run starts the first spare.
    if (!client.launcher->spareProcessId())
        QCoro::waitFor(client.runner.execute(QStringLiteral("0")));
    roundTrips(state, client, true);
}

void BM_TrivialScriptRoundTripStartingTheRunner(benchmark::State &state)
{
    static Client client(ScriptRunnerLauncher::Spare::None);
    roundTrips(state, client, false);
}

void statistics(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(40)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p50", [](const std::vector<double> &samples) { return percentile(samples, 0.5); })
        ->ComputeStatistics("p95", [](const std::vector<double> &samples) { return percentile(samples, 0.95); })
        ->UseRealTime();
}

// A script that exhausts the runner's memory, from the hand-over to the
// out-of-memory error, under the application's time limit: the error must
// come well within it. Argument 0 is one huge buffer, 1 many small objects.
void BM_MemoryBombUntilOutOfMemoryError(benchmark::State &state)
{
    static Client client(ScriptRunnerLauncher::Spare::Kept);
    const QString bomb = state.range(0) == 0
        ? QStringLiteral("new Uint8Array(4 * 2 ** 30).fill(1).length")
        : QStringLiteral("const kept = []; for (;;) kept.push({n: kept.length}); 0");
    for (auto _ : state) {
        const JavaScriptResult result = QCoro::waitFor(client.runner.execute(bomb));
        if (!result.error || !result.error->description().contains(QStringLiteral("out of memory"), Qt::CaseInsensitive))
            state.SkipWithError(qPrintable(result.error ? result.error->description() : result.output));
    }
}

BENCHMARK(BM_TrivialScriptRoundTripWithReadyRunner)->Arg(1)->Apply(statistics);
BENCHMARK(BM_TrivialScriptRoundTripStartingTheRunner)->Arg(1)->Arg(4)->Apply(statistics);
BENCHMARK(BM_MemoryBombUntilOutOfMemoryError)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace
