#include "sync/iCloudSyncService.h"

#include "sync/SyncRecordMapping.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

// One pass over the outbox: groups first (snippets name them), then
// snippets, then deletions, one request at a time. Each item is uploaded as
// the store holds it at its turn, together with the generation read then, so
// an acknowledgement never covers an edit that was not uploaded.
QCoro::Task<std::optional<SyncError>> iCloudSyncService::pushLocalChanges()
{
    const QList<QUuid> pendingChangeIds = m_outboxState.changes.keys();
    const QSet<QUuid> pending(pendingChangeIds.cbegin(), pendingChangeIds.cend());
    SnippetStore &store = m_collaborators.store;

    QList<QUuid> groupIds;
    for (const SnippetGroup &group : store.groups())
        groupIds.append(group.id);
    for (const QUuid &id : std::as_const(groupIds)) {
        const auto generation = m_outboxState.changes.constFind(id);
        if (!pending.contains(id) || generation == m_outboxState.changes.cend())
            continue;
        if (auto failure = co_await pushGroup(id, *generation))
            co_return failure;
    }
    flushOutbox();

    QList<QUuid> snippetIds;
    for (const Snippet &snippet : store.snippets())
        snippetIds.append(snippet.id);
    for (const QUuid &id : std::as_const(snippetIds)) {
        const auto generation = m_outboxState.changes.constFind(id);
        if (!pending.contains(id) || generation == m_outboxState.changes.cend())
            continue;
        if (auto failure = co_await pushSnippet(id, *generation))
            co_return failure;
    }
    flushOutbox();

    const QList<QUuid> deletionIds = m_outboxState.deletions.keys();
    for (const QUuid &id : deletionIds) {
        const auto generation = m_outboxState.deletions.constFind(id);
        if (generation == m_outboxState.deletions.cend())
            continue;
        if (auto failure = co_await pushDeletion(id, *generation))
            co_return failure;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> iCloudSyncService::pushGroup(const QUuid &id, quint64 generation)
{
    const std::optional<SnippetGroup> group = m_collaborators.store.group(id);
    if (!group)
        co_return std::nullopt;
    CloudRecord upload = record(id, SyncRecordMapping::groupRecordType);
    SyncRecordMapping::encodeGroup(*group, upload);
    CloudResult<CloudRecord> saved = co_await outside(m_collaborators.database.saveRecord(upload));
    if (auto *stored = std::get_if<CloudRecord>(&saved)) {
        m_serverRecordCache.store(*stored, stored->recordName);
        acknowledgeChange(id, generation);
        co_return std::nullopt;
    }
    CloudDatabaseError &error = std::get<CloudDatabaseError>(saved);
    if (error.code != CloudDatabaseError::ServerRecordChanged || !error.serverRecord)
        co_return SyncError::fromCloud(std::move(error));
    bool settled = false;
    if (auto failure = co_await resolveGroupConflict(*group, *error.serverRecord, &settled))
        co_return failure;
    // A server record that does not decode settles nothing: the change
    // stays queued, as a snippet's does, rather than being dropped unsent.
    if (settled)
        acknowledgeChange(id, generation);
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> iCloudSyncService::pushSnippet(const QUuid &id, quint64 generation)
{
    const std::optional<Snippet> snippet = m_collaborators.store.snippet(id);
    if (!snippet)
        co_return std::nullopt;
    SyncResult<std::optional<QString>> staging = co_await outside(m_staging.stage(*snippet));
    if (auto *failure = std::get_if<SyncError>(&staging))
        co_return std::move(*failure);
    const std::optional<QString> stagedPath = std::get<std::optional<QString>>(staging);
    const auto current = m_outboxState.changes.constFind(id);
    if (current == m_outboxState.changes.cend() || *current != generation) {
        m_pendingResync = true;
        scheduleDiscard(stagedPath);
        co_return std::nullopt;
    }
    CloudRecord upload = record(id, SyncRecordMapping::snippetRecordType);
    encodeSnippet(*snippet, upload, stagedPath);
    CloudResult<CloudRecord> saved = co_await outside(m_collaborators.database.saveRecord(upload));
    if (auto *stored = std::get_if<CloudRecord>(&saved)) {
        m_serverRecordCache.store(*stored, stored->recordName);
        acknowledgeChange(id, generation);
        scheduleDiscard(stagedPath);
        co_return std::nullopt;
    }
    bool settled = false;
    std::optional<SyncError> failure = co_await handleSnippetSaveFailure(
        *snippet, SyncError::fromCloud(std::get<CloudDatabaseError>(saved)), &settled);
    scheduleDiscard(stagedPath);
    if (failure)
        co_return failure;
    if (settled)
        acknowledgeChange(id, generation);
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> iCloudSyncService::handleSnippetSaveFailure(
    const Snippet &local, SyncError error, bool *settled)
{
    if (!error.hasCloudCode(CloudDatabaseError::ServerRecordChanged) || !error.cloud->serverRecord)
        co_return error;
    const CloudRecord serverRecord = *error.cloud->serverRecord;
    SyncResult<std::optional<Snippet>> remote = co_await decodeServerSnippet(serverRecord);
    if (auto *failure = std::get_if<SyncError>(&remote))
        co_return std::move(*failure);
    const std::optional<Snippet> &decoded = std::get<std::optional<Snippet>>(remote);
    if (!decoded)
        co_return std::nullopt; // stays queued for the next cycle
    if (auto failure = co_await resolvePushConflict(local, *decoded, serverRecord))
        co_return failure;
    *settled = true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> iCloudSyncService::pushDeletion(const QUuid &id, quint64 generation)
{
    const QString recordName = JsonText::uuidText(id);
    m_serverRecordCache.remove(recordName);
    const std::optional<CloudDatabaseError> error
        = co_await outside(m_collaborators.database.deleteRecord(QLatin1StringView(zoneName), recordName));
    if (error && error->code != CloudDatabaseError::UnknownItem)
        co_return SyncError::fromCloud(*error);
    acknowledgeDeletion(id, generation);
    co_return std::nullopt;
}
