#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/HostileContents.h"

#include "RunFigures.h"

#include <benchmark/benchmark.h>

namespace {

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
    // Held against the 64 MB bound.
    state.counters["peak_MB"] = RunFigures::peakMegabytesOf(evaluateOnce);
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
