#include "DiskStoreRig.h"
#include "GeneratedLibrary.h"
#include "RunFigures.h"

#include "model/SnippetGroup.h"
#include "storage/SnippetStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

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

// What this process has written so far, by its I/O counter.
qint64 writtenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

double processCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A person's expansions in a library of range(0) snippets over its real
// files, one every 0.8 s: per expansion, the bytes the process writes (its
// I/O counter) and the CPU time of all its threads, both taken over the whole
// pace; how long recording the use holds the main thread, for the first
// expansion and the later ones, each 0.8 s after the one before. The 12
// expansions take less than the minute after which uses are written on
// their own.
void BM_UsesAtAPersonsPace(benchmark::State &state)
{
    constexpr auto pace = std::chrono::milliseconds(800);
    DiskStoreRig rig;
    (void)rig.persistence().saveSnippets(generatedLibrary(state.range(0)));
    rig.start();
    // The saves that the end of the load asks for are not the expansions'.
    runEventLoopFor(std::chrono::seconds(2));
    rig.store().waitForFileWork();

    const qint64 bytesBefore = writtenBytes();
    const double cpuBefore = processCpuMilliseconds();
    std::vector<double> useMilliseconds;
    qsizetype next = 0;
    for (auto _ : state) {
        const Snippet used = rig.store().snippets().at(next++ % rig.store().snippets().size());
        QElapsedTimer use;
        use.start();
        rig.store().recordUsage(used);
        useMilliseconds.push_back(double(use.nsecsElapsed()) / 1e6);
        runEventLoopFor(pace);
    }
    const double uses = double(state.iterations());
    state.counters["bytesWrittenPerUse"] = double(writtenBytes() - bytesBefore) / uses;
    state.counters["cpuMsPerUse"] = (processCpuMilliseconds() - cpuBefore) / uses;
    state.counters["firstUseMs"] = useMilliseconds.front();
    state.counters["laterUseMsP50"]
        = RunFigures::percentile(std::vector<double>(useMilliseconds.begin() + 1, useMilliseconds.end()), 0.5);
    // What the write of the uses costs when it comes, with the next change
    // or a minute after the first use.
    state.counters["libraryFileBytes"] = double(QFileInfo(rig.persistence().filePath(LibraryFile::Snippets)).size());
}

} // namespace

BENCHMARK(BM_UsesAtAPersonsPace)->Arg(20)->Arg(10'000)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();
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
