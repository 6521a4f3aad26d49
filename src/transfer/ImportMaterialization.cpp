#include "transfer/ImportMaterialization.h"

#include "base/UnicodeText.h"

#include <QSet>

namespace ImportMaterialization {
namespace {

SnippetGroup newGroup(const QString &name, qint64 sortOrder, const QDateTime &now)
{
    SnippetGroup group;
    group.id = QUuid::createUuid();
    group.name = name;
    group.sortOrder = sortOrder;
    group.createdAt = now;
    group.modifiedAt = now;
    return group;
}

SnippetGroup groupFrom(const ImportedGroup &imported, qint64 sortOrder, const QDateTime &now)
{
    if (!imported.record)
        return newGroup(imported.name, sortOrder, now);
    SnippetGroup group = *imported.record;
    group.id = QUuid::createUuid();
    group.name = imported.name;
    group.parentId.reset();
    return group;
}

Snippet newSnippet(const ImportedSnippet &imported, const std::optional<QUuid> &groupId,
    const TriggerModeRule &triggerMode, const std::optional<ImportSource> &source, const QDateTime &now)
{
    Snippet snippet;
    if (imported.record) {
        snippet = *imported.record;
    } else {
        snippet.abbreviation = imported.abbreviation;
        snippet.label = imported.label.value_or(imported.abbreviation);
        snippet.content = imported.content;
        snippet.isEnabled = imported.isEnabled;
        snippet.caseSensitivity = CaseSensitivity::Auto;
        snippet.triggerMode = triggerMode(imported);
        snippet.matchType = imported.matchType;
        snippet.createdAt = now;
        snippet.modifiedAt = now;
        snippet.importSource = source;
    }
    snippet.id = QUuid::createUuid();
    snippet.groupId = groupId;
    return snippet;
}

// Our own records keep an ungrouped snippet ungrouped; a peer's ungrouped
// snippets, and records whose group is not in the file, go to the fallback.
bool staysUngrouped(const ImportedSnippet &imported)
{
    return imported.record && !imported.record->groupId;
}

} // namespace

bool createsParentCycle(const QUuid &groupId, const QUuid &parentId, const QHash<QUuid, QUuid> &parents)
{
    QSet<QUuid> seen {groupId};
    QUuid current = parentId;
    for (;;) {
        if (seen.contains(current))
            return true;
        seen.insert(current);
        const auto parent = parents.constFind(current);
        if (parent == parents.constEnd())
            return false;
        current = *parent;
    }
}

Materialized materialize(const ImportResult &result, const TriggerModeRule &triggerMode, const QDateTime &now)
{
    Materialized output;
    // Names resolve canonically; of groups sharing a name the first counts.
    // Records resolve by their own ids.
    QHash<QString, QUuid> idByName;
    QHash<QUuid, QUuid> idByRecord;
    for (qsizetype index = 0; index < result.groups.size(); ++index) {
        const ImportedGroup &imported = result.groups[index];
        output.groups.append(groupFrom(imported, index, now));
        const QString key = UnicodeText::canonicalKey(imported.name);
        if (!idByName.contains(key))
            idByName.insert(key, output.groups.last().id);
        if (imported.record && !idByRecord.contains(imported.record->id))
            idByRecord.insert(imported.record->id, output.groups.last().id);
    }
    QHash<QUuid, QUuid> parents;
    for (qsizetype index = 0; index < result.groups.size(); ++index) {
        const ImportedGroup &imported = result.groups[index];
        if (imported.record && imported.record->parentId) {
            if (const auto parent = idByRecord.constFind(*imported.record->parentId); parent != idByRecord.constEnd())
                parents.insert(output.groups[index].id, *parent);
        } else if (const auto &parentName = imported.parentName) {
            const auto parent = idByName.constFind(UnicodeText::canonicalKey(*parentName));
            if (parent != idByName.constEnd())
                parents.insert(output.groups[index].id, *parent);
        }
    }
    for (qsizetype index = 0; index < result.groups.size(); ++index) {
        SnippetGroup &group = output.groups[index];
        const auto parent = parents.constFind(group.id);
        if (parent != parents.constEnd() && !createsParentCycle(group.id, *parent, parents))
            group.parentId = *parent;
        for (const auto &imported : result.groups[index].snippets)
            output.snippets.append(newSnippet(imported, group.id, triggerMode, result.importSource, now));
    }
    std::optional<QUuid> fallback;
    for (const auto &imported : result.ungroupedSnippets) {
        if (staysUngrouped(imported)) {
            output.snippets.append(newSnippet(imported, std::nullopt, triggerMode, result.importSource, now));
            continue;
        }
        if (!fallback) {
            output.groups.append(newGroup(QStringLiteral("Imported"), result.groups.size(), now));
            fallback = output.groups.last().id;
        }
        output.snippets.append(newSnippet(imported, fallback, triggerMode, result.importSource, now));
    }
    return output;
}

} // namespace ImportMaterialization
