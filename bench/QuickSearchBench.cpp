#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"

#include "app/HotkeyCollisionRegistry.h"
#include "app/SnippetHotkeyMonitor.h"
#include "base/FreedMemory.h"
#include "base/NotificationBus.h"
#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "model/ModifierFlags.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeHotkeyGrabber.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/panels/QuickSearchRanking.h"
#include "ui/panels/QuickSearchViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

namespace {

// Each repetition times one keystroke; p95 is taken over them.
double percentile95(const std::vector<double> &values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(double(sorted.size() - 1) * 0.95)];
}

// A loaded store over in-memory files, in a data folder of its own.
class LibraryRig
{
public:
    explicit LibraryRig(const QList<Snippet> &library)
    {
        qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8());
        UserDefaults::setSharedFilePath(m_folder.path() + QStringLiteral("/defaults.conf"));
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_files.library = LoadedLibrary {library, {}, {}, false};
        m_store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = m_files, .index = m_index, .versions = m_versions});
        while (!m_store->isHydrated() || m_store->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        m_provider.trusted = true;
    }

    SnippetStore &store() { return *m_store; }
    AccessibilityService &accessibility() { return m_accessibility; }

private:
    QTemporaryDir m_folder;
    FakeSnippetStoreFiles m_files;
    NoSnippetIndex m_index;
    SnippetVersionStore m_versions {m_files};
    std::unique_ptr<SnippetStore> m_store;
    FakeAccessibilityProvider m_provider;
    AccessibilityService m_accessibility {m_provider};
};

// Ranking every match of a query that all 10,000 snippets match, as each
// keystroke does once the fields are cached.
void BM_RankMatches(benchmark::State &state)
{
    const SnippetSelection matches(generatedLibrary(state.range(0)));
    QuickSearchRanking ranking;
    SnippetSelection warm = matches;
    ranking.rank(warm, QStringLiteral("reply"));
    for (auto _ : state) {
        state.PauseTiming();
        // The search hands the ranking a selection of its own.
        SnippetSelection ranked = matches;
        ranked.positions().detach();
        state.ResumeTiming();
        ranking.rank(ranked, QStringLiteral(";s1"));
        benchmark::DoNotOptimize(ranked.positions().constData());
    }
}
BENCHMARK(BM_RankMatches)
    ->Arg(10'000)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p95", percentile95)
    ->Unit(benchmark::kMillisecond);

// The whole search of a keystroke: library search, usability, ranking, and
// the comparison with the list shown. The keystrokes go round a cycle that
// takes every path: the whole library found after nothing was, the whole
// library found again in the same order, and nothing found.
void BM_PerformSearch(benchmark::State &state)
{
    // As the program does at its start.
    FreedMemory::mapLargeBlocksApart();
    LibraryRig rig(generatedLibrary(state.range(0)));
    QuickSearchViewModel model({rig.store(), rig.accessibility(), [](Snippet) -> QCoro::Task<> { co_return; }});
    const QString cycle[] = {QStringLiteral("rep"), QStringLiteral("reply"), QStringLiteral("reply 1")};
    for (const QString &query : cycle) {
        model.setSearchText(query);
        model.performSearch();
    }
    std::vector<double> keystrokes;
    // The main thread's own CPU time, which a busy machine's waits do not
    // stretch.
    std::vector<double> keystrokesCpu;
    size_t keystroke = 0;
    for (auto _ : state) {
        model.setSearchText(cycle[keystroke++ % std::size(cycle)]);
        const auto start = std::chrono::steady_clock::now();
        const qint64 cpuStart = MainThreadTurns::threadCpuNanoseconds();
        model.performSearch();
        keystrokesCpu.push_back(double(MainThreadTurns::threadCpuNanoseconds() - cpuStart) / 1e6);
        keystrokes.push_back(RunFigures::milliseconds(std::chrono::steady_clock::now() - start));
        benchmark::DoNotOptimize(model.filteredSnippets().size());
    }
    state.counters["p50_ms"] = RunFigures::percentile(keystrokes, 0.5);
    state.counters["p95_ms"] = RunFigures::percentile(keystrokes, 0.95);
    state.counters["cpu_p50_ms"] = RunFigures::percentile(keystrokesCpu, 0.5);
}
BENCHMARK(BM_PerformSearch)->Arg(10'000)->Iterations(150)->Unit(benchmark::kMillisecond);

// A library change that moves one of 500 snippet shortcuts.
void BM_RebuildSnippetShortcuts(benchmark::State &state)
{
    QList<Snippet> library = generatedLibrary(state.range(0));
    for (qsizetype index = 0; index < library.size(); ++index) {
        library[index].hotkey = SnippetHotkey {quint16(index % 50),
            ModifierFlags::Control | ((index / 50) % 2 ? ModifierFlags::Shift : 0)
                | ((index / 100) % 2 ? ModifierFlags::Option : 0) | ((index / 200) % 2 ? ModifierFlags::Command : 0)};
    }
    LibraryRig rig(library);
    FakeHotkeyGrabber grabber;
    HotkeyCollisionRegistry registry;
    SnippetHotkeyMonitor monitor(SnippetHotkeyMonitor::Collaborators {
        grabber, registry, rig.store(), rig.accessibility(), NotificationBus::shared()});
    monitor.startMonitoring();
    Snippet moved = library.first();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moved.hotkey = SnippetHotkey {quint16(60 + ++round % 2), 0x40000};
        rig.store().updateSnippet(moved, false, true);
        state.ResumeTiming();
        monitor.rebuildRegisteredHotkeys();
    }
}
BENCHMARK(BM_RebuildSnippetShortcuts)
    ->Arg(500)
    ->Iterations(1)
    ->Repetitions(50)
    ->ComputeStatistics("p95", percentile95)
    ->Unit(benchmark::kMillisecond);

} // namespace
