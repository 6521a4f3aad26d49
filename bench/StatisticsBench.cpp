#include "IsolatedStoreRig.h"

#include "storage/SnippetStore.h"
#include "ui/library/DuplicateGroupsModel.h"
#include "ui/library/StatisticsView.h"

#include <benchmark/benchmark.h>

namespace {

// A tenth of the generated library shares an abbreviation with another
// snippet, in another letter case.
QList<Snippet> libraryWithDuplicates(qsizetype count)
{
    QList<Snippet> library = generatedLibrary(count);
    for (qsizetype index = 0; index + 1 < library.size(); index += 20)
        library[index + 1].abbreviation = library[index].abbreviation.toUpper();
    return library;
}

// From opening the dialog to its first complete picture.
void BM_OpenToFirstPaint(benchmark::State &state)
{
    IsolatedStoreRig rig(libraryWithDuplicates(state.range(0)));
    for (auto _ : state) {
        StatisticsView view(rig.store());
        view.show();
        // The duplicates are drawn once the dialog is shown.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab().size());
    }
}

// One recorded use while the dialog is open: figures, lists and the
// duplicate grouping it triggers, drawn again.
void BM_RerenderAfterRecordedUse(benchmark::State &state)
{
    IsolatedStoreRig rig(libraryWithDuplicates(state.range(0)));
    StatisticsView view(rig.store());
    view.show();
    QCoreApplication::processEvents();
    const Snippet used = rig.store().snippets().at(state.range(0) / 2);
    for (auto _ : state) {
        rig.store().recordUsage(used);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab().size());
    }
}

// Grouping the library by shared abbreviation and sorting the keys.
void BM_GroupDuplicates(benchmark::State &state)
{
    IsolatedStoreRig rig(libraryWithDuplicates(state.range(0)));
    for (auto _ : state) {
        QHash<QString, QList<Snippet>> groups = rig.store().duplicateAbbreviations();
        benchmark::DoNotOptimize(DuplicateGroupsModel::sortedKeys(groups.keys()).size());
    }
}

BENCHMARK(BM_OpenToFirstPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RerenderAfterRecordedUse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDuplicates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
