#include "GeneratedLibrary.h"

#include "model/SnippetGroup.h"
#include "ui/panels/MenuBarSnapshotBuilder.h"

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

} // namespace

BENCHMARK_MAIN();
