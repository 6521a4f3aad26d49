// Group operations; every parent the store keeps is free of cycles.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"

#include <QSet>

std::optional<SnippetGroup> SnippetStore::group(const QUuid &id) const
{
    for (const SnippetGroup &group : m_groups) {
        if (group.id == id)
            return group;
    }
    return std::nullopt;
}

QList<Snippet> SnippetStore::snippetsInGroup(const std::optional<QUuid> &groupId) const
{
    QList<Snippet> members;
    for (const Snippet &snippet : m_snippets) {
        if (!snippet.isDeleted() && snippet.groupId == groupId)
            members.append(snippet);
    }
    return members;
}

SnippetStore::GroupIndex &SnippetStore::groupIndex() const
{
    if (!m_groupIndex)
        m_groupIndex = GroupIndex {groupLookup(m_groups), {}};
    return *m_groupIndex;
}

bool SnippetStore::isActive(const Snippet &snippet) const
{
    if (!snippet.isActiveInItself())
        return false;
    if (!snippet.groupId)
        return true;
    GroupIndex &index = groupIndex();
    auto settled = index.isChainEnabled.constFind(*snippet.groupId);
    if (settled == index.isChainEnabled.cend())
        settled
            = index.isChainEnabled.insert(*snippet.groupId, Snippet::isGroupChainEnabled(snippet.groupId, index.byId));
    return *settled;
}

EffectiveTriggerSettings SnippetStore::effectiveTriggerSettings(
    const Snippet &snippet, TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const
{
    return snippet.effectiveTriggerSettings(groupIndex().byId, defaultTriggerMode, defaultCaseSensitivity);
}

std::optional<QUuid> SnippetStore::validatedParentId(const SnippetGroup &group) const
{
    if (!group.parentId || *group.parentId == group.id)
        return std::nullopt;
    // Walked through the stored groups, so moving a group under one of its
    // own descendants meets the group itself on the way up.
    const QHash<QUuid, const SnippetGroup *> lookup = groupLookup(m_groups);
    QSet<QUuid> visited {group.id};
    std::optional<QUuid> current = group.parentId;
    while (current) {
        if (visited.contains(*current))
            return std::nullopt;
        visited.insert(*current);
        const SnippetGroup *found = lookup.value(*current);
        if (!found)
            break; // a parent that names no group is kept as it is
        current = found->parentId;
    }
    return group.parentId;
}

void SnippetStore::addGroup(SnippetGroup group)
{
    fillMissingDates(group);
    group.parentId = validatedParentId(group);
    m_groups.append(group);
    emit groupsChanged();
    scheduleSave();
    notifyChanged(group.id, OutboxAction::Change);
}

void SnippetStore::updateGroup(SnippetGroup group, bool preserveModifiedAt)
{
    const auto stored = std::find(m_groups.begin(), m_groups.end(), group);
    if (stored == m_groups.end())
        return;
    group.parentId = validatedParentId(group);
    if (!preserveModifiedAt)
        group.modifiedAt = now();
    fillMissingDates(group);
    *stored = group;
    emit groupsChanged();
    scheduleSave();
    notifyChanged(group.id, OutboxAction::Change);
}

void SnippetStore::deleteGroup(const QUuid &id, bool deleteSnippets)
{
    QSet<QUuid> subtree;
    QList<QUuid> work {id};
    while (!work.isEmpty()) {
        const QUuid current = work.takeLast();
        if (subtree.contains(current))
            continue; // stored parents may form a cycle
        subtree.insert(current);
        for (const SnippetGroup &group : std::as_const(m_groups)) {
            if (group.parentId == current)
                work.append(group.id);
        }
    }

    QList<QUuid> ungrouped;
    if (deleteSnippets) {
        QList<QUuid> members;
        for (const Snippet &snippet : std::as_const(m_snippets)) {
            if (snippet.groupId && subtree.contains(*snippet.groupId))
                members.append(snippet.id);
        }
        for (const QUuid &member : std::as_const(members))
            deleteSnippetPermanently(member);
    } else {
        for (Snippet &snippet : m_snippets) {
            if (snippet.groupId && subtree.contains(*snippet.groupId)) {
                noteChange(snippet);
                snippet.groupId.reset();
                ungrouped.append(snippet.id);
            }
        }
    }
    m_groups.removeIf([&](const SnippetGroup &group) { return subtree.contains(group.id); });
    emit groupsChanged();
    if (!ungrouped.isEmpty())
        emit snippetsChanged();

    m_collaborators.index.scheduleRebuild(m_snippets);
    for (const QUuid &snippetId : std::as_const(ungrouped))
        notifyChanged(snippetId, OutboxAction::Change);
    scheduleSave();
    for (const QUuid &groupId : std::as_const(subtree))
        notifyChanged(groupId, OutboxAction::Deletion);
}
