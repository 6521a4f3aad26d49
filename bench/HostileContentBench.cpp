#include "testsupport/FakeMacroEnvironment.h"
#include "testsupport/HostileContents.h"

#include <benchmark/benchmark.h>

namespace {

// One evaluation of each hostile 64 KB content over the fake world; the
// slowest case is the figure that the 250 ms bound is held against.
void BM_EvaluateHostileContent(benchmark::State &state, const HostileContents::Case &hostile)
{
    FakeMacroEnvironment environment;
    HostileContents::addHostileSnippets(environment.snippets);
    MacroEvaluator evaluator(environment.services());
    for (auto _ : state) {
        EvaluationContext context;
        context.snippetStore = &environment.snippets;
        const MacroEvaluationResult result = QCoro::waitFor(evaluator.evaluate(hostile.content, context));
        benchmark::DoNotOptimize(result.expandedContent.size());
    }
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
