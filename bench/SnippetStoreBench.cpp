#include "DiskStoreRig.h"
#include "GeneratedLibrary.h"

#include "model/SnippetGroup.h"
#include "storage/SnippetStore.h"

#include <QFileInfo>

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

// One keystroke in a snippet of 1 MB whose history already holds
// range(0) versions of that size, with the writes it causes: the library
// file, and the versions file when the keystroke keeps a version (the first
// one after a pause, range(1) = 1).
void BM_KeystrokeInLargeContent(benchmark::State &state)
{
    DiskStoreRig rig;
    rig.start();
    Snippet large = generatedLibrary(1).first();
    large.content = QString(1024 * 1024, u'x');
    rig.store().addSnippet(large);
    for (int version = 0; version < state.range(0); ++version)
        rig.store().updateSnippet(large, true, false);
    const bool keepsVersion = state.range(1) == 1;
    // The history as the running program has it: written once already.
    rig.versions().saveNow().waitForFinished();
    for (auto _ : state) {
        large.content += u'y';
        rig.store().updateSnippet(large, keepsVersion, false);
        QFuture<void> library = rig.store().saveNow();
        if (keepsVersion)
            rig.versions().saveNow().waitForFinished();
        while (!library.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.counters["versionsFileMB"]
        = double(QFileInfo(rig.persistence().filePath(LibraryFile::Versions)).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_KeystrokeInLargeContent)
    ->Args({0, 0})
    ->Args({49, 0})
    ->Args({10, 1})
    ->Args({49, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Hydration)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordUsage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsActiveAndEffectiveSettings)->Unit(benchmark::kMicrosecond);
