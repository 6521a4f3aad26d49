#pragma once

#include "base/BlockList.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "transfer/ImportModel.h"

#include <QHash>

#include <functional>

// Turns an import result into brand-new library values: one group per
// imported group (parents linked by name, or by id for our own records,
// never into a loop), a fallback group "Imported" for ungrouped snippets
// (our own ungrouped records stay ungrouped), and one snippet per imported
// one. Reads and writes nothing.
namespace ImportMaterialization {

using TriggerModeRule = std::function<std::optional<TriggerMode>(const ImportedSnippet &snippet)>;

struct Materialized
{
    QList<SnippetGroup> groups;
    // In blocks: the import hands them to the library a block at a time.
    BlockList<Snippet> snippets;
};

Materialized materialize(const ImportResult &result, const TriggerModeRule &triggerMode, const QDateTime &now);

// Whether following parents from `parentId` meets an id twice, `groupId`
// counting as already seen.
bool createsParentCycle(const QUuid &groupId, const QUuid &parentId, const QHash<QUuid, QUuid> &parents);

} // namespace ImportMaterialization
