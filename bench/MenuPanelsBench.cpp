#include "LoadedGeneratedLibrary.h"

#include "model/SnippetGroup.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/panels/ExpansionNotificationWindowController.h"
#include "ui/panels/MenuBarListModel.h"
#include "ui/panels/MenuBarSnapshotBuilder.h"
#include "ui/panels/MenuBarView.h"

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QSet>

#include <benchmark/benchmark.h>

namespace {

// The groups the generated snippets name, so every live snippet has a section.
QList<SnippetGroup> groupsOf(const QList<Snippet> &snippets)
{
    QSet<QUuid> ids;
    for (const Snippet &snippet : snippets)
        if (snippet.groupId)
            ids.insert(*snippet.groupId);
    QList<SnippetGroup> groups;
    for (const QUuid &id : ids) {
        SnippetGroup group;
        group.id = id;
        group.name = QStringLiteral("Group %1").arg(groups.size());
        group.sortOrder = groups.size();
        groups.append(group);
    }
    return groups;
}

// Taken on every redraw of the menu: target 5 ms at 10,000 snippets.
void fingerprints(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(state.range(0));
    const QList<SnippetGroup> groups = groupsOf(snippets);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MenuBarSnapshotBuilder::snippetsFingerprint(snippets));
        benchmark::DoNotOptimize(MenuBarSnapshotBuilder::groupsFingerprint(groups));
    }
}
BENCHMARK(fingerprints)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Run when a fingerprint changed: targets 15 ms at 10,000, 200 ms at 100,000.
void buildSnapshot(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(state.range(0));
    const QList<SnippetGroup> groups = groupsOf(snippets);
    for (auto _ : state)
        benchmark::DoNotOptimize(MenuBarSnapshotBuilder::build(snippets, groups));
}
BENCHMARK(buildSnapshot)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// What a click on the tray icon does before the panel shows: a fresh
// snapshot, the rows and their height, and the first paint. Target 100 ms
// at 10,000 snippets.
void panelOpenedAndPainted(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(state.range(0));
    const LoadedGeneratedLibrary library(snippets, groupsOf(snippets));
    MenuBarListModel model(*library.store);
    MenuBarView view(model, false);
    for (auto _ : state) {
        model.refresh();
        view.setStatus({true, true, true, 3, QStringLiteral("Super+Shift+T")});
        view.adjustSize();
        QPixmap painted = view.grab();
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(panelOpenedAndPainted)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One step of the wheel in the open panel's list, repainted. Target 4 ms.
void scrollStep(benchmark::State &state)
{
    const QList<Snippet> snippets = generatedLibrary(state.range(0));
    const LoadedGeneratedLibrary library(snippets, groupsOf(snippets));
    MenuBarListModel model(*library.store);
    MenuBarView view(model, false);
    model.refresh();
    view.show();
    QScrollBar *bar = view.list()->verticalScrollBar();
    const int step = bar->singleStep() * QApplication::wheelScrollLines();
    for (auto _ : state) {
        bar->setValue(bar->value() + step >= bar->maximum() ? 0 : bar->value() + step);
        QPixmap painted = view.list()->viewport()->grab();
        benchmark::DoNotOptimize(painted);
    }
}
BENCHMARK(scrollStep)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A notice after the first: the panel exists, its content is made anew.
// Target 3 ms.
void laterNotificationShow(benchmark::State &state)
{
    FakeWorkspace workspace;
    ExpansionNotificationWindowController notifications(workspace);
    const Snippet snippet = generatedLibrary(1).constFirst();
    notifications.show(snippet, NotificationStyle::Popup, std::nullopt, std::nullopt);
    bool copied = false;
    for (auto _ : state) {
        notifications.show(snippet, copied ? NotificationStyle::Subtle : NotificationStyle::Popup,
            copied ? std::optional(CopyReason::chosen) : std::nullopt, std::nullopt);
        copied = !copied;
    }
}
BENCHMARK(laterNotificationShow)->Unit(benchmark::kMicrosecond);

} // namespace
