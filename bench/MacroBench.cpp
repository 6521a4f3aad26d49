#include "macros/MacroParser.h"

#include <benchmark/benchmark.h>

namespace {

// About 10 KB of prose with 100 macros of the common kinds, as a long
// template snippet would hold.
QString contentWithMacros()
{
    const QString macros[] = {QStringLiteral("{{date:yyyy-MM-dd}}"),
        QStringLiteral("{{input:name=Customer:default=Ada}}"), QStringLiteral("{{select:Red,Green,Blue}}"),
        QStringLiteral("{{random:1-6}}"), QStringLiteral("{{clipboard}}")};
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("Dear customer, thank you for your order — it ships soon. ").repeated(2) + macros[i % 5];
    return text;
}

// The parser runs on every expansion and every keystroke of the fill-in preview.
void BM_ParseContentWithMacros(benchmark::State &state)
{
    const QString text = contentWithMacros();
    for (auto _ : state)
        benchmark::DoNotOptimize(MacroParser::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseContentWithMacros)->Unit(benchmark::kMicrosecond);

void BM_ParseMegabyteWithoutMacros(benchmark::State &state)
{
    const QString text = QStringLiteral("plain words without braces ").repeated(40'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(MacroParser::parse(text));
}
BENCHMARK(BM_ParseMegabyteWithoutMacros)->Unit(benchmark::kMillisecond);

void BM_ParseMegabyteAfterOneUnclosedOpening(benchmark::State &state)
{
    const QString text = QStringLiteral("{{") + QStringLiteral("plain words without braces ").repeated(40'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(MacroParser::parse(text));
}
BENCHMARK(BM_ParseMegabyteAfterOneUnclosedOpening)->Unit(benchmark::kMillisecond);

// Every "{{" opens a candidate that never closes: the scan must stay linear.
void BM_ParseMegabyteOfUnclosedOpenings(benchmark::State &state)
{
    const QString text = QStringLiteral("{{ word ").repeated(125'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(MacroParser::parse(text));
}
BENCHMARK(BM_ParseMegabyteOfUnclosedOpenings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
