// Every machine adds the same starters on its first launch, and a user may
// have made the same snippet on two machines before switching sync on. On a
// fetch of the whole zone, a local item that the server does not hold and
// that matches a server item by content gives way to the server's, so that
// the library does not hold both.

#include "sync/SyncService.h"

#include "sync/SyncLogging.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

void SyncService::dropLocalTwinOf(const Snippet &remote)
{
    SnippetStore &store = m_collaborators.store;
    for (const Snippet &local : store.snippets()) {
        if (m_wholeZone.contains(JsonText::uuidText(local.id)) || local.isDeleted()
            || local.abbreviation != remote.abbreviation || local.label != remote.label
            || local.content != remote.content)
            continue;
        const QUuid twin = local.id;
        guardedWrite(twin, [&] { store.deleteSnippetPermanently(twin); });
        forgetChange(twin);
        qCInfo(lcSync).noquote() << QStringLiteral("[Sync] Snippet %1 gives way to its twin %2 from the sync server.")
                                        .arg(JsonText::uuidText(twin), JsonText::uuidText(remote.id));
        return;
    }
}

void SyncService::dropLocalTwinOf(const SnippetGroup &remote)
{
    SnippetStore &store = m_collaborators.store;
    for (const SnippetGroup &local : store.groups()) {
        if (m_wholeZone.contains(JsonText::uuidText(local.id)) || local.name != remote.name
            || local.parentId != remote.parentId)
            continue;
        const QUuid twin = local.id;
        // The twin's snippets move to the server's group; theirs is a change
        // of this machine, to be sent.
        QList<Snippet> members;
        for (const Snippet &snippet : store.snippets()) {
            if (snippet.groupId == twin)
                members.append(snippet);
        }
        guardedWrite(remote.id, [&] { store.addGroup(remote); });
        for (Snippet member : std::as_const(members)) {
            member.groupId = remote.id;
            store.updateSnippet(member, false, true);
        }
        guardedWrite(twin, [&] { store.deleteGroup(twin, false); });
        forgetChange(twin);
        qCInfo(lcSync).noquote() << QStringLiteral("[Sync] Group %1 gives way to its twin %2 from the sync server.")
                                        .arg(JsonText::uuidText(twin), JsonText::uuidText(remote.id));
        return;
    }
}

void SyncService::forgetChange(const QUuid &id)
{
    const auto queued = m_outboxState.changes.constFind(id);
    if (queued != m_outboxState.changes.cend())
        acknowledgeChange(id, *queued);
}
