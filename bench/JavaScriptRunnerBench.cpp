#include "platform/linux/LinuxScriptServiceConnection.h"
#include "providers/JavaScriptRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Round trips of a trivial script through real runner processes: process
// start, fresh context, evaluation and reply. Reports the median and the 95th
// percentile over the repetitions. The runner is the one next to this
// program's build tree, or VERBATIX_JSRUNNER_PATH.

namespace {

double percentile(const std::vector<double> &samples, double fraction)
{
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(fraction * double(sorted.size() - 1))];
}

JavaScriptRunner &runner()
{
    if (qEnvironmentVariableIsEmpty("VERBATIX_JSRUNNER_PATH"))
        qputenv("VERBATIX_JSRUNNER_PATH", VERBATIX_JSRUNNER_BUILD_PATH);
    static JavaScriptRunner instance(LinuxScriptServiceConnection::connector(), [] { return QString(); });
    return instance;
}

void BM_TrivialScriptRoundTrip(benchmark::State &state)
{
    const int parallel = int(state.range(0));
    for (auto _ : state) {
        std::vector<QCoro::Task<JavaScriptResult>> runs;
        for (int i = 0; i < parallel; ++i)
            runs.push_back(runner().execute(QStringLiteral("1 + 2")));
        for (auto &run : runs) {
            const JavaScriptResult result = QCoro::waitFor(run);
            if (result.output != QStringLiteral("3"))
                state.SkipWithError(qPrintable(result.error ? result.error->description() : result.output));
        }
    }
}

BENCHMARK(BM_TrivialScriptRoundTrip)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double> &samples) { return percentile(samples, 0.5); })
    ->ComputeStatistics("p95", [](const std::vector<double> &samples) { return percentile(samples, 0.95); })
    ->UseRealTime();

} // namespace
