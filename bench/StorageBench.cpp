#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"

#include "storage/PersistenceService.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// The real file layer in a data folder of its own, as a store's background
// task uses it.
class LibraryFolder
{
public:
    LibraryFolder() { qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8()); }
    ~LibraryFolder() { qunsetenv("VERBATIX_DATA_DIR"); }

    QString path() const { return m_folder.path(); }

    PersistenceService persistence;

private:
    QTemporaryDir m_folder;
};

void BM_SaveSnippetsFile(benchmark::State &state)
{
    LibraryFolder folder;
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state) {
        if (folder.persistence.saveSnippets(library))
            state.SkipWithError("the save failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveSnippetsFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file read and decoded as the store's start-up load does it.
qsizetype loadedCount(PersistenceService &persistence)
{
    const auto loaded = persistence.load(LibraryFile::Snippets, PersistenceService::readSnippets);
    return loaded.value ? loaded.value->records.size() : -1;
}

void BM_LoadSnippetsFile(benchmark::State &state)
{
    LibraryFolder folder;
    if (folder.persistence.saveSnippets(generatedLibrary(state.range(0))))
        state.SkipWithError("the save failed");
    for (auto _ : state) {
        if (loadedCount(folder.persistence) != state.range(0))
            state.SkipWithError("the load failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSnippetsFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads of 10,000 and 100,000 snippets one after the other in each
// iteration, each library in a data folder of its own: "growth" is how many
// times longer the larger one takes (10 when the cost grows with the size),
// on the wall clock and in the thread's CPU time, which a busy machine's
// waits do not stretch.
void BM_LoadGrowth(benchmark::State &state)
{
    const qsizetype sizes[] = {10'000, 100'000};
    double seconds[2] = {0, 0};
    double cpuSeconds[2] = {0, 0};
    std::unique_ptr<LibraryFolder> folders[2];
    for (int index = 0; index < 2; ++index) {
        folders[index] = std::make_unique<LibraryFolder>();
        if (folders[index]->persistence.saveSnippets(generatedLibrary(sizes[index])))
            state.SkipWithError("the save failed");
    }
    for (auto _ : state) {
        for (int index = 0; index < 2; ++index) {
            // The data folder is named by the environment at each call.
            qputenv("VERBATIX_DATA_DIR", folders[index]->path().toUtf8());
            const auto start = std::chrono::steady_clock::now();
            const qint64 cpuStart = MainThreadTurns::threadCpuNanoseconds();
            if (loadedCount(folders[index]->persistence) != sizes[index])
                state.SkipWithError("the load failed");
            cpuSeconds[index] += double(MainThreadTurns::threadCpuNanoseconds() - cpuStart) / 1e9;
            seconds[index] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    state.counters["ms10k"] = 1000 * seconds[0] / double(state.iterations());
    state.counters["ms100k"] = 1000 * seconds[1] / double(state.iterations());
    state.counters["growth"] = seconds[1] / seconds[0];
    state.counters["cpuMs10k"] = 1000 * cpuSeconds[0] / double(state.iterations());
    state.counters["cpuMs100k"] = 1000 * cpuSeconds[1] / double(state.iterations());
    state.counters["cpuGrowth"] = cpuSeconds[1] / cpuSeconds[0];
}
BENCHMARK(BM_LoadGrowth)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
