#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"

#include "model/Snippet.h"
#include "storage/PersistenceService.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <chrono>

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

// As the store reads the library file.
QList<Snippet> decoded(const QByteArray &file)
{
    QBuffer source;
    source.setData(file);
    source.open(QIODevice::ReadOnly);
    return PersistenceService::readSnippets(source).records;
}

void BM_DecodeSnippets(benchmark::State &state)
{
    const QByteArray file = encoded(generatedLibrary(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decoded(file));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeSnippets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// 10,000 and 100,000 snippets decoded one after the other in each
// iteration, so that both see the same machine: "growth" is how many times
// longer the larger library takes (10 when the cost grows with the size),
// on the wall clock and in the thread's CPU time, which a busy machine's
// waits do not stretch.
void BM_DecodeGrowth(benchmark::State &state)
{
    const QByteArray files[] = {encoded(generatedLibrary(10'000)), encoded(generatedLibrary(100'000))};
    double wall[2] = {0, 0};
    double cpu[2] = {0, 0};
    for (auto _ : state) {
        for (int index = 0; index < 2; ++index) {
            const auto start = std::chrono::steady_clock::now();
            const qint64 cpuStart = MainThreadTurns::threadCpuNanoseconds();
            benchmark::DoNotOptimize(decoded(files[index]));
            cpu[index] += double(MainThreadTurns::threadCpuNanoseconds() - cpuStart) / 1e9;
            wall[index] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    state.counters["ms10k"] = 1000 * wall[0] / double(state.iterations());
    state.counters["ms100k"] = 1000 * wall[1] / double(state.iterations());
    state.counters["growth"] = wall[1] / wall[0];
    state.counters["cpuMs10k"] = 1000 * cpu[0] / double(state.iterations());
    state.counters["cpuMs100k"] = 1000 * cpu[1] / double(state.iterations());
    state.counters["cpuGrowth"] = cpu[1] / cpu[0];
}
BENCHMARK(BM_DecodeGrowth)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
