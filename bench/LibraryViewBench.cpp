#include "LoadedGeneratedLibrary.h"

#include "expansion/AccessibilityService.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/NoSnippetIndex.h"
#include "ui/library/MainWindow.h"
#include "ui/library/SnippetList.h"
#include "ui/library/SnippetListQuery.h"
#include "ui/library/SnippetListViewModel.h"

#include <QListView>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The recompute that follows the search debounce: filter, search and sort.
void recomputeAfterSearch(benchmark::State &state)
{
    const QList<Snippet> library = generatedLibrary(state.range(0));
    const auto order = SnippetSortOrder(state.range(1));
    const LocaleTextOrder textOrder;
    for (auto _ : state) {
        auto contents = SnippetListQuery::compute(
            library, {}, QStringLiteral("grüße 1"), SidebarItem::allSnippets(), order, textOrder);
        benchmark::DoNotOptimize(contents);
    }
    state.SetLabel(rawValue(order).toStdString());
}
BENCHMARK(recomputeAfterSearch)->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

// A new list of rows is handed to the view and one screen of it painted.
void modelResetAndOneScreenPainted(benchmark::State &state)
{
    LoadedGeneratedLibrary library(state.range(0));
    SnippetListViewModel viewModel(*library.store);
    SnippetList list(viewModel);
    list.resize(400, 800);
    list.show();
    QPixmap screen(list.size());
    for (auto _ : state) {
        emit viewModel.contentsChanged();
        list.listView()->viewport()->render(&screen);
    }
}
BENCHMARK(modelResetAndOneScreenPainted)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A recorded use reaches the list: the store changes, the view model
// recomputes on the next turn and the rows are reset.
void recordedUseUpdatesTheList(benchmark::State &state)
{
    LoadedGeneratedLibrary library(state.range(0));
    SnippetListViewModel viewModel(*library.store);
    SnippetList list(viewModel);
    const Snippet used = library.store->snippets().first();
    for (auto _ : state) {
        bool updated = false;
        const auto connection
            = QObject::connect(&viewModel, &SnippetListViewModel::contentsChanged, [&] { updated = true; });
        library.store->recordUsage(used);
        waitUntil([&] { return updated; });
        QObject::disconnect(connection);
    }
}
BENCHMARK(recordedUseUpdatesTheList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A main window is made over the library and painted once.
void windowBuiltAndPainted(benchmark::State &state)
{
    LoadedGeneratedLibrary library(state.range(0));
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    AccessibilityService accessibility(provider);
    for (auto _ : state) {
        MainWindow window(
            MainWindow::Collaborators {.store = *library.store, .accessibility = accessibility, .bannerActions = {}});
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QPixmap screen = window.grab();
        benchmark::DoNotOptimize(screen);
    }
}
BENCHMARK(windowBuiltAndPainted)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
