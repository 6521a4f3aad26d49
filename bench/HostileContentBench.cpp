#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/HostileContents.h"

#include "RunFigures.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <functional>

#include <malloc.h>

namespace {

// The most memory one evaluation adds to the process: freed heap goes back
// first and the kernel's peak mark is reset to the present, so that earlier
// cases neither hide nor inflate this one.
double peakMegabytesOfOneEvaluation(const std::function<void()> &evaluate)
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    const long before = RunFigures::residentKilobytes();
    evaluate();
    return double(RunFigures::statusKilobytes("VmHWM") - before) / 1024.0;
}

// One evaluation of each hostile 64 KB content over the fake world; the
// slowest case is the figure that the 250 ms bound is held against, and the
// largest peak the one the 64 MB bound is.
void BM_EvaluateHostileContent(benchmark::State &state, const HostileContents::Case &hostile)
{
    FakeMacroEnvironment environment;
    HostileContents::addHostileSnippets(environment.snippets);
    MacroEvaluator evaluator(environment.services());
    const auto evaluateOnce = [&] {
        EvaluationContext context;
        context.snippetStore = &environment.snippets;
        const MacroEvaluationResult result = QCoro::waitFor(evaluator.evaluate(hostile.content, context));
        benchmark::DoNotOptimize(result.expandedContent.size());
    };
    // Held against the 64 MB bound; -1 where the kernel offers no peak reset.
    state.counters["peak_MB"] = peakMegabytesOfOneEvaluation(evaluateOnce);
    for (auto _ : state)
        evaluateOnce();
}

const bool registered = [] {
    for (const HostileContents::Case &hostile : HostileContents::cases()) {
        benchmark::RegisterBenchmark(
            ("BM_EvaluateHostileContent/" + std::string(hostile.name)).c_str(), BM_EvaluateHostileContent, hostile)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
