#include "sync/SyncService.h"

#include "sync/SyncRecordMapping.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

namespace {

// Saves per request. One request per record spent most of an initial
// upload on round trips; a batch keeps each record's own answer.
constexpr qsizetype uploadBatchSize = 200;

} // namespace

// One pass over the outbox: groups first (snippets name them), then
// snippets, then deletions. Saves go in batches, answered record by record
// and settled in order. Each item is uploaded as the store holds it when
// its batch is made, together with the generation read then, so an
// acknowledgement never covers an edit that was not uploaded.
QCoro::Task<std::optional<SyncError>> SyncService::pushLocalChanges()
{
    const QList<QUuid> pendingChangeIds = m_outboxState.changes.keys();
    const QSet<QUuid> pending(pendingChangeIds.cbegin(), pendingChangeIds.cend());
    SnippetStore &store = m_collaborators.store;

    QList<QUuid> groupIds;
    for (const SnippetGroup &group : store.groups()) {
        if (pending.contains(group.id))
            groupIds.append(group.id);
    }
    if (auto failure = co_await pushGroups(groupIds))
        co_return failure;
    flushOutbox();

    QList<QUuid> snippetIds;
    for (const Snippet &snippet : store.snippets()) {
        if (pending.contains(snippet.id))
            snippetIds.append(snippet.id);
    }
    if (auto failure = co_await pushSnippets(snippetIds))
        co_return failure;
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

QCoro::Task<std::optional<SyncError>> SyncService::pushGroups(QList<QUuid> ids)
{
    qsizetype next = 0;
    while (next < ids.size()) {
        QList<GroupUpload> batch;
        QList<CloudRecord> records;
        for (; next < ids.size() && records.size() < uploadBatchSize; ++next) {
            const QUuid &id = ids.at(next);
            const auto generation = m_outboxState.changes.constFind(id);
            const std::optional<SnippetGroup> group = m_collaborators.store.group(id);
            if (generation == m_outboxState.changes.cend() || !group)
                continue;
            CloudRecord upload = record(id, SyncRecordMapping::groupRecordType);
            SyncRecordMapping::encodeGroup(*group, upload);
            batch.append({*group, *generation});
            records.append(std::move(upload));
        }
        if (records.isEmpty())
            continue;
        QList<CloudResult<CloudRecord>> answers = co_await outside(m_collaborators.database.saveRecords(records));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (auto failure = co_await settleGroupSave(batch.at(i), std::move(answers[i])))
                co_return failure;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::settleGroupSave(GroupUpload upload, CloudResult<CloudRecord> saved)
{
    const QUuid id = upload.group.id;
    if (auto *stored = std::get_if<CloudRecord>(&saved)) {
        rememberSaved(*stored);
        acknowledgeChange(id, upload.generation);
        co_return std::nullopt;
    }
    CloudDatabaseError &error = std::get<CloudDatabaseError>(saved);
    if (error.code != CloudDatabaseError::ServerRecordChanged || !error.serverRecord)
        co_return SyncError::fromCloud(std::move(error));
    bool settled = false;
    // As with snippets: a rename made while the upload was on its way is
    // what the conflict is settled with, so it is not written over.
    const SnippetGroup current = m_collaborators.store.group(id).value_or(upload.group);
    if (auto failure = co_await resolveGroupConflict(current, *error.serverRecord, &settled))
        co_return failure;
    // A server record that does not decode settles nothing: the change
    // stays queued for a few cycles, then it is given up.
    if (settled || giveUpUnsettledChange(id, upload.group.name, std::nullopt))
        acknowledgeChange(id, upload.generation);
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::pushSnippets(QList<QUuid> ids)
{
    qsizetype next = 0;
    while (next < ids.size()) {
        // Switched off on the way: the rest stays queued.
        if (!m_collaborators.isSyncEnabled())
            co_return std::nullopt;
        // A whole library on its way (sync switched on, another zone) is
        // counted down in the status.
        if (const qsizetype remaining = ids.size() - next; remaining > 1)
            setSyncStatus(SyncStatus::uploading(remaining));
        QList<SnippetUpload> batch;
        QList<CloudRecord> records;
        // A staging failure ends the pass before its snippet's save; the
        // snippets before it in the batch are still saved.
        std::optional<SyncError> stagingFailure;
        for (; next < ids.size() && records.size() < uploadBatchSize && !stagingFailure; ++next) {
            const QUuid &id = ids.at(next);
            const auto generation = m_outboxState.changes.constFind(id);
            // The other machines get what the library file holds: a draft
            // goes up once it has an abbreviation, which queues it again.
            const std::optional<Snippet> snippet = m_collaborators.store.persistableSnippet(id);
            if (generation == m_outboxState.changes.cend())
                continue;
            if (!snippet) {
                acknowledgeChange(id, *generation);
                continue;
            }
            const quint64 read = *generation;
            SyncResult<std::optional<QString>> staging = co_await outside(m_staging.stage(*snippet));
            if (auto *failure = std::get_if<SyncError>(&staging)) {
                stagingFailure = std::move(*failure);
                continue;
            }
            const std::optional<QString> stagedPath = std::get<std::optional<QString>>(staging);
            const auto current = m_outboxState.changes.constFind(id);
            if (current == m_outboxState.changes.cend() || *current != read) {
                m_pendingResync = true;
                scheduleDiscard(stagedPath);
                continue;
            }
            CloudRecord upload = record(id, SyncRecordMapping::snippetRecordType);
            encodeSnippet(*snippet, upload, stagedPath);
            if (const auto losing = m_losingEdits.constFind(id); losing != m_losingEdits.cend())
                SyncRecordMapping::setLosingEdit(upload, *losing);
            batch.append({*snippet, read, stagedPath});
            records.append(std::move(upload));
        }
        QList<CloudResult<CloudRecord>> answers;
        if (!records.isEmpty())
            answers = co_await outside(m_collaborators.database.saveRecords(records));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (auto failure = co_await settleSnippetSave(batch.at(i), std::move(answers[i]))) {
                for (qsizetype unsettled = i + 1; unsettled < batch.size(); ++unsettled)
                    scheduleDiscard(batch.at(unsettled).stagedPath);
                co_return failure;
            }
        }
        if (stagingFailure)
            co_return stagingFailure;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::settleSnippetSave(
    SnippetUpload upload, CloudResult<CloudRecord> saved)
{
    const QUuid id = upload.snippet.id;
    if (auto *stored = std::get_if<CloudRecord>(&saved)) {
        rememberSaved(*stored);
        acknowledgeChange(id, upload.generation);
        m_losingEdits.remove(id);
        scheduleDiscard(upload.stagedPath);
        co_return std::nullopt;
    }
    bool settled = false;
    std::optional<SyncError> failure = co_await handleSnippetSaveFailure(
        upload.snippet, SyncError::fromCloud(std::get<CloudDatabaseError>(saved)), &settled);
    scheduleDiscard(upload.stagedPath);
    if (failure)
        co_return failure;
    if (settled) {
        acknowledgeChange(id, upload.generation);
        m_losingEdits.remove(id);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::handleSnippetSaveFailure(
    const Snippet &local, SyncError error, bool *settled)
{
    if (!error.hasCloudCode(CloudDatabaseError::ServerRecordChanged) || !error.cloud->serverRecord)
        co_return error;
    const CloudRecord serverRecord = *error.cloud->serverRecord;
    SyncResult<std::optional<Snippet>> remote = co_await decodeServerSnippet(serverRecord);
    if (auto *failure = std::get_if<SyncError>(&remote))
        co_return std::move(*failure);
    const std::optional<Snippet> &decoded = std::get<std::optional<Snippet>>(remote);
    if (!decoded) {
        *settled = giveUpUnsettledChange(local.id, local.abbreviation, local);
        co_return std::nullopt;
    }
    // The library may have changed while the upload was on its way: the
    // conflict is settled with what it holds now, so that whatever is
    // written into it does not replace an edit made meanwhile.
    const Snippet current = m_collaborators.store.persistableSnippet(local.id).value_or(local);
    if (auto failure = co_await resolvePushConflict(current, *decoded, serverRecord))
        co_return failure;
    *settled = true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::pushDeletion(const QUuid &id, quint64 generation)
{
    const QString recordName = JsonText::uuidText(id);
    m_serverRecordCache.remove(recordName);
    const std::optional<CloudDatabaseError> error
        = co_await outside(m_collaborators.database.deleteRecord(QLatin1StringView(zoneName), recordName));
    if (error && error->code != CloudDatabaseError::UnknownItem)
        co_return SyncError::fromCloud(*error);
    m_changesMoved = true;
    acknowledgeDeletion(id, generation);
    co_return std::nullopt;
}
