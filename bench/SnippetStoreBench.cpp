#include "DiskStoreRig.h"
#include "GeneratedLibrary.h"

#include "model/SnippetGroup.h"
#include "storage/SnippetStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_Hydration(benchmark::State &state)
{
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        DiskStoreRig rig;
        (void)rig.persistence().saveSnippets(library);
        state.ResumeTiming();
        rig.start();
        benchmark::DoNotOptimize(rig.store().snippets().size());
    }
}

void BM_Search(benchmark::State &state)
{
    DiskStoreRig rig;
    rig.start();
    rig.store().replaceAllSnippets(generatedLibrary(state.range(0)), {});
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.store().search(QStringLiteral("request #42")));
}

void BM_RecordUsage(benchmark::State &state)
{
    DiskStoreRig rig;
    rig.start();
    rig.store().replaceAllSnippets(generatedLibrary(state.range(0)), {});
    const Snippet used = rig.store().snippets().at(state.range(0) / 2);
    for (auto _ : state)
        rig.store().recordUsage(used);
}

void BM_CacheBuild(benchmark::State &state)
{
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetCache::buildIndexes(library));
}

// The detector's per-candidate questions with 1,000 groups, the snippet three
// levels down.
void BM_IsActiveAndEffectiveSettings(benchmark::State &state)
{
    QList<SnippetGroup> groups;
    for (int i = 0; i < 1000; ++i) {
        SnippetGroup group;
        group.id = QUuid::createUuid();
        if (i % 10 != 0)
            group.parentId = groups.at(i - 1).id;
        groups.append(group);
    }
    Snippet snippet = generatedLibrary(1).first();
    snippet.groupId = groups.at(3).id;
    DiskStoreRig rig;
    rig.start();
    rig.store().replaceAllSnippets({snippet}, groups);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.store().isActive(snippet));
        benchmark::DoNotOptimize(
            rig.store().effectiveTriggerSettings(snippet, TriggerMode::Immediate, CaseSensitivity::Insensitive));
    }
}

} // namespace

BENCHMARK(BM_Hydration)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordUsage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsActiveAndEffectiveSettings)->Unit(benchmark::kMicrosecond);
