#include "GeneratedLibrary.h"

#include "base/UserDefaults.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/library/StatisticsView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A loaded store of `count` generated snippets over in-memory files, a tenth
// of them sharing an abbreviation with another.
class StatisticsRig
{
public:
    explicit StatisticsRig(qsizetype count)
    {
        qputenv("VERBATIX_DATA_DIR", m_folder.path().toUtf8());
        UserDefaults::setSharedFilePath(m_folder.path() + QStringLiteral("/defaults.conf"));
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        QList<Snippet> library = generatedLibrary(count);
        for (qsizetype index = 0; index + 1 < library.size(); index += 20)
            library[index + 1].abbreviation = library[index].abbreviation.toUpper();
        m_files.library = LoadedLibrary {library, {}, {}, false};
        m_versions = std::make_unique<SnippetVersionStore>(m_files);
        m_store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = m_files, .index = m_index, .versions = *m_versions});
        while (!m_store->isHydrated() || m_store->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SnippetStore &store() { return *m_store; }

private:
    QTemporaryDir m_folder;
    FakeSnippetStoreFiles m_files;
    NoSnippetIndex m_index;
    std::unique_ptr<SnippetVersionStore> m_versions;
    std::unique_ptr<SnippetStore> m_store;
};

// From opening the dialog to its first complete picture.
void BM_OpenToFirstPaint(benchmark::State &state)
{
    StatisticsRig rig(state.range(0));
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
    StatisticsRig rig(state.range(0));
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
    StatisticsRig rig(state.range(0));
    for (auto _ : state) {
        QHash<QString, QList<Snippet>> groups = rig.store().duplicateAbbreviations();
        QStringList keys = groups.keys();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.size());
    }
}

BENCHMARK(BM_OpenToFirstPaint)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RerenderAfterRecordedUse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupDuplicates)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
