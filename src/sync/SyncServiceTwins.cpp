// Every machine adds the same starters on its first launch, and a user may
// have made the same snippet on two machines before switching sync on. On a
// fetch of the whole zone, a local item that the server does not hold and
// that matches a server item by content gives way to the server's, so that
// the library does not hold both.

#include "sync/SyncService.h"

#include "sync/SyncLogging.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

SyncService::TwinCandidates &SyncService::twinCandidates()
{
    if (!m_twinCandidates) {
        m_twinCandidates.emplace();
        for (const Snippet &local : m_collaborators.store.snippets()) {
            if (!local.isDeleted() && !m_wholeZone.contains(JsonText::uuidText(local.id)))
                (*m_twinCandidates)[local.abbreviation].append({local.id, local.label, local.content});
        }
    }
    return *m_twinCandidates;
}

void SyncService::dropLocalTwinOf(const Snippet &remote)
{
    // Looked up by abbreviation, not by a walk of the library: a first
    // download asks this for every one of thousands of snippets.
    const auto candidates = twinCandidates().find(remote.abbreviation);
    if (candidates == twinCandidates().end())
        return;
    SnippetStore &store = m_collaborators.store;
    for (qsizetype i = 0; i < candidates->size(); ++i) {
        const TwinCandidate &candidate = candidates->at(i);
        if (candidate.label != remote.label || candidate.content != remote.content)
            continue;
        // The library may have changed since the candidates were gathered.
        const std::optional<Snippet> local = store.snippet(candidate.id);
        const QUuid twin = candidate.id;
        candidates->removeAt(i);
        if (!local || local->isDeleted() || local->abbreviation != remote.abbreviation || local->label != remote.label
            || local->content != remote.content)
            return dropLocalTwinOf(remote);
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
