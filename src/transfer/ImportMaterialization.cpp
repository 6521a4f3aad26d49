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

Snippet newSnippet(const ImportedSnippet &imported, const QUuid &groupId, const TriggerModeRule &triggerMode,
    const std::optional<ImportSource> &source, const QDateTime &now)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = imported.abbreviation;
    snippet.label = imported.label.value_or(imported.abbreviation);
    snippet.content = imported.content;
    snippet.groupId = groupId;
    snippet.isEnabled = imported.isEnabled;
    snippet.caseSensitivity = CaseSensitivity::Auto;
    snippet.triggerMode = triggerMode(imported.abbreviation);
    snippet.createdAt = now;
    snippet.modifiedAt = now;
    snippet.importSource = source;
    return snippet;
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
    QHash<QString, QUuid> idByName;
    for (qsizetype index = 0; index < result.groups.size(); ++index) {
        output.groups.append(newGroup(result.groups[index].name, index, now));
        const QString key = UnicodeText::canonicalKey(result.groups[index].name);
        if (!idByName.contains(key))
            idByName.insert(key, output.groups.last().id);
    }
    QHash<QUuid, QUuid> parents;
    for (qsizetype index = 0; index < result.groups.size(); ++index) {
        if (const auto &parentName = result.groups[index].parentName) {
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
    if (!result.ungroupedSnippets.isEmpty()) {
        output.groups.append(newGroup(QStringLiteral("Imported"), result.groups.size(), now));
        const QUuid fallback = output.groups.last().id;
        for (const auto &imported : result.ungroupedSnippets)
            output.snippets.append(newSnippet(imported, fallback, triggerMode, result.importSource, now));
    }
    return output;
}

} // namespace ImportMaterialization
