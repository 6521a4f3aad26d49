#include "macros/DateMacroFormatter.h"
#include "macros/MacroEvaluator.h"

#include <benchmark/benchmark.h>

namespace {

// About 10 KB of prose with 100 macros taken in turn from the list: none of
// them waits for anything outside, so this measures the evaluator's own work.
QString tenKilobyteContent(const QStringList &macros)
{
    const QString prose = u"Dear customer, thank you for your order; it ships soon. "_qs.repeated(2);
    QString content;
    for (int i = 0; i < 100; ++i)
        content += prose.left(90) + macros[i % macros.size()] + u' ';
    return content;
}

void evaluateContent(benchmark::State &state, const QString &content)
{
    MacroEvaluator evaluator {MacroEvaluator::Services {}};
    for (auto _ : state) {
        const MacroEvaluationResult result = QCoro::waitFor(evaluator.evaluate(content));
        benchmark::DoNotOptimize(result.expandedContent.size());
    }
    state.SetBytesProcessed(state.iterations() * content.size() * 2);
}

// Dates in the default and ISO forms, random numbers and UUIDs.
void BM_EvaluateTenKilobytesWithHundredMacros(benchmark::State &state)
{
    evaluateContent(state,
        tenKilobyteContent({u"{{date}}"_qs, u"{{time}}"_qs, u"{{date+1m:iso}}"_qs, u"{{now}}"_qs, u"{{random:1-6}}"_qs,
            u"{{uuid}}"_qs}));
}
BENCHMARK(BM_EvaluateTenKilobytesWithHundredMacros)->Unit(benchmark::kMillisecond);

// Style words and custom formats build a formatter for every macro.
void BM_EvaluateTenKilobytesWithHundredFormattedDates(benchmark::State &state)
{
    evaluateContent(
        state, tenKilobyteContent({u"{{time:short}}"_qs, u"{{now:%Y-%m-%d %H:%M}}"_qs, u"{{tomorrow:EEEE}}"_qs}));
}
BENCHMARK(BM_EvaluateTenKilobytesWithHundredFormattedDates)->Unit(benchmark::kMillisecond);

// The default {{date}} takes the cached long-date formatter.
void BM_OneDateMacroWithCachedFormatter(benchmark::State &state)
{
    const DateMacroFormatter dates;
    for (auto _ : state)
        benchmark::DoNotOptimize(dates.formatDate(std::nullopt, std::nullopt, DateMacroKind::Date));
}
BENCHMARK(BM_OneDateMacroWithCachedFormatter)->Unit(benchmark::kMicrosecond);

} // namespace
