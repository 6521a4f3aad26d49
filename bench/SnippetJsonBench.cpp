#include "GeneratedLibrary.h"

#include "model/Snippet.h"
#include "storage/PersistenceService.h"

#include <benchmark/benchmark.h>

namespace {

// The file text as the library's saves write it.
QByteArray encoded(const QList<Snippet> &library)
{
    return PersistenceService::encode(library);
}

void BM_EncodeSnippets(benchmark::State &state)
{
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(encoded(library));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeSnippets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DecodeSnippets(benchmark::State &state)
{
    const QByteArray file = encoded(generatedLibrary(state.range(0)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const Json array = JsonText::parse(file);
        QList<Snippet> library;
        library.reserve(qsizetype(array.size()));
        for (const Json &element : array)
            library.append(snippetFromJson(element, now));
        benchmark::DoNotOptimize(library);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeSnippets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
