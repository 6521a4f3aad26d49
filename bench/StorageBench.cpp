#include "GeneratedLibrary.h"

#include "storage/PersistenceService.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The real file layer in a data folder of its own, as a store's background
// task uses it.
class LibraryFolder
{
public:
    LibraryFolder() { qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8()); }
    ~LibraryFolder() { qunsetenv("VERBATIX_DATA_DIR"); }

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

void BM_LoadSnippetsFile(benchmark::State &state)
{
    LibraryFolder folder;
    if (folder.persistence.saveSnippets(generatedLibrary(state.range(0))))
        state.SkipWithError("the save failed");
    for (auto _ : state) {
        const auto loaded = folder.persistence.load(LibraryFile::Snippets, PersistenceService::loadSnippets);
        if (!loaded.value || loaded.value->size() != state.range(0))
            state.SkipWithError("the load failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSnippetsFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
