// The import and export dialogs at 10,000 snippets, on the offscreen
// platform: the preview built and first painted (at 100,000 too, with the
// main thread's longest turn), one scroll step of it, one clash decided
// among 1,000, the export dialog opened, and the longest the main thread is
// held while a JSON export prepares.

#include "GeneratedLibrary.h"
#include "IsolatedStoreRig.h"
#include "MainThreadTurns.h"

#include "testsupport/EventLoopWait.h"

#include "ui/transfer/ExportView.h"
#include "ui/transfer/ImportPreviewView.h"
#include "ui/transfer/ImportView.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

namespace {

// What an import of `count` snippets in 40 groups reads.
ImportResult importedLibrary(qsizetype count)
{
    ImportResult result;
    const QList<Snippet> library = generatedLibrary(count);
    for (int g = 0; g < 40; ++g)
        result.groups.append(ImportedGroup {QUuid::createUuid(), QStringLiteral("Group %1").arg(g), {}, std::nullopt});
    for (qsizetype i = 0; i < library.size(); ++i) {
        const Snippet &snippet = library[i];
        result.groups[i % 40].snippets.append(ImportedSnippet {QUuid::createUuid(), snippet.abbreviation,
            snippet.content, i % 3 ? std::optional<QString>(snippet.label) : std::nullopt, std::nullopt, i % 7 != 0});
    }
    result.importSource = ImportSource {ImportSourceType::EspansoYAML, QStringLiteral("base.yml"), QDateTime()};
    return result;
}

// Beside the time, the most main-thread time one turn takes from showing a
// result until its rows are shown and first painted, in the main thread's
// own CPU time: the rows are worked out off it.
void BM_PreviewBuiltAndFirstPainted(benchmark::State &state)
{
    const ImportResult result = importedLibrary(state.range(0));
    double longestTurnCpuMs = 0;
    for (auto _ : state) {
        ImportPreviewView view;
        view.resize(600, 500);
        view.show();
        MainThreadTurns turns;
        view.showResult(result);
        turns.endTurn();
        waitUntil([&] { return view.model(); }, std::chrono::minutes(2));
        benchmark::DoNotOptimize(view.grab());
        turns.endTurn();
        longestTurnCpuMs = std::max(longestTurnCpuMs, double(turns.longestCpuNanoseconds()) / 1e6);
    }
    state.counters["longest_turn_cpu_ms"] = longestTurnCpuMs;
}
BENCHMARK(BM_PreviewBuiltAndFirstPainted)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PreviewScrollStep(benchmark::State &state)
{
    ImportPreviewView view;
    view.resize(600, 500);
    view.show();
    view.showResult(importedLibrary(state.range(0)));
    view.grab();
    QScrollBar *bar = view.list()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->singleStep() < bar->maximum() ? bar->value() + bar->singleStep() : 0);
        benchmark::DoNotOptimize(view.list()->viewport()->grab());
    }
}
BENCHMARK(BM_PreviewScrollStep)->Arg(10000)->Unit(benchmark::kMillisecond);

// One "Skip" among `count` open clashes, the duplicate step redrawn.
void BM_ResolveOneConflict(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const QList<Snippet> library = generatedLibrary(count);
    ImportResult clashing;
    for (const Snippet &snippet : library)
        clashing.ungroupedSnippets.append(ImportedSnippet {
            QUuid::createUuid(), snippet.abbreviation, QStringLiteral("new"), std::nullopt, std::nullopt, true});
    IsolatedStoreRig rig(library);
    const auto answer = [clashing](SnippetImportSource) { return [clashing](const QString &) { return clashing; }; };
    std::unique_ptr<ImportView> dialog;
    QPushButton *skip = nullptr;
    const auto openDuplicates = [&] {
        dialog = std::make_unique<ImportView>(rig.store(), answer);
        dialog->show();
        dialog->viewModel().setSelectedSource(SnippetImportSource::Raycast);
        dialog->viewModel().startImport(QStringLiteral("clashes.json"));
        while (!dialog->viewModel().importResult())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        dialog->viewModel().performImport();
        while (dialog->viewModel().isImporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        skip = dialog->findChild<QPushButton *>(QStringLiteral("duplicate-skip"));
    };
    openDuplicates();
    for (auto _ : state) {
        if (dialog->viewModel().pendingConflictCount() < 2) {
            state.PauseTiming();
            openDuplicates();
            state.ResumeTiming();
        }
        skip->click();
        benchmark::DoNotOptimize(dialog->grab());
    }
}
BENCHMARK(BM_ResolveOneConflict)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ExportDialogOpened(benchmark::State &state)
{
    IsolatedStoreRig rig(generatedLibrary(state.range(0)));
    for (auto _ : state) {
        ExportView dialog(rig.store(), [](const QUuid &) { return std::optional<QByteArray>(); });
        dialog.show();
        benchmark::DoNotOptimize(dialog.grab());
    }
}
BENCHMARK(BM_ExportDialogOpened)->Arg(10000)->Unit(benchmark::kMillisecond);

// The most main-thread time one turn of the event loop takes from the start
// of a JSON export's preparation until the prepared file is handed back (the
// save dialog that then opens is not part of it). Counted in the main
// thread's own CPU time, so that a busy machine does not add its waits.
void BM_MainThreadHeldWhileJsonPrepares(benchmark::State &state)
{
    IsolatedStoreRig rig(generatedLibrary(state.range(0)));
    for (auto _ : state) {
        ExportViewModel model(rig.store(), [](const QUuid &) { return std::optional<QByteArray>(); });
        MainThreadTurns turns;
        model.prepareExport();
        turns.endTurn();
        while (model.isPreparingExport())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(turns.longestCpuNanoseconds()) / 1e9);
        model.saveCancelled();
    }
}
BENCHMARK(BM_MainThreadHeldWhileJsonPrepares)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
