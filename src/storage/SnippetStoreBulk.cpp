#include "storage/SnippetStore.h"

#include "base/NotificationBus.h"

void SnippetStore::addGroupsAndSnippets(const QList<SnippetGroup> &groups, const QList<Snippet> &snippets)
{
    if (groups.isEmpty() && snippets.isEmpty())
        return;
    m_groups.append(groups);
    for (const auto &snippet : snippets)
        insertSnippet(snippet);
    if (!groups.isEmpty())
        emit groupsChanged();
    if (!snippets.isEmpty())
        emit snippetsChanged();
    scheduleSave();
    NotificationBus::shared().post(Notifications::snippetsDidChange);
    SnippetStoreSyncHook *sync = m_collaborators.sync;
    if (!m_collaborators.isSyncEnabled())
        return;
    const auto enqueue = [sync](const QUuid &id) {
        if (!sync->isApplyingRemote(id))
            sync->enqueueChange(id);
    };
    for (const auto &group : groups)
        enqueue(group.id);
    for (const auto &snippet : snippets)
        enqueue(snippet.id);
}
