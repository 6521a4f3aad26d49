#include "base/Graphemes.h"
#include "base/UnicodeText.h"

#include <benchmark/benchmark.h>

namespace {

// The detector looks at the last typed characters on every key press.
void BM_GraphemeCountOfTypingBuffer(benchmark::State &state)
{
    const QString buffer = QString(QStringLiteral("hello wörld \U0001F44B\U0001F3FD ")).repeated(7).left(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(Graphemes::count(buffer));
}
BENCHMARK(BM_GraphemeCountOfTypingBuffer);

void BM_CaseInsensitiveContains(benchmark::State &state)
{
    const QString haystack = QStringLiteral("Best regards, Jürgen — sent from my desk");
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeText::containsCaseInsensitive(haystack, QStringLiteral("JÜRGEN")));
}
BENCHMARK(BM_CaseInsensitiveContains);

} // namespace

BENCHMARK_MAIN();
