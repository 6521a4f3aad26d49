#include "sync/SyncService.h"

#include "sync/SyncLogging.h"
#include "sync/SyncRecordMapping.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <QtConcurrent>

#include <qcoro/qcorotimer.h>

namespace {

// New snippets added to the store as one change; each addition still costs
// a look-up in the library, so a slice holds no more than these.
constexpr qsizetype downloadBatchSize = 500;

// What a fetch brought and the lists made from it. Freeing a large
// library's records takes longer than a turn of the event loop: they are
// let go on another thread, however the fetch ends.
struct FetchedRecords
{
    CloudZoneChanges changes;
    // The changes that are not this machine's own saves coming back.
    QList<CloudRecord> news;
    // What this machine knew of each before: its edits were made from that.
    QHash<QString, CloudRecord> bases;

    FetchedRecords() = default;
    FetchedRecords(const FetchedRecords &) = delete;
    FetchedRecords &operator=(const FetchedRecords &) = delete;
    ~FetchedRecords()
    {
        QThreadPool::globalInstance()->start(
            [changes = std::move(changes), news = std::move(news), bases = std::move(bases)] {});
    }
};

// The ids whose record names are not among `recordNames`, in their order.
QList<QUuid> idsNotIn(const QSet<QString> &recordNames, const QList<QUuid> &ids)
{
    QList<QUuid> missing;
    for (const QUuid &id : ids) {
        if (!recordNames.contains(JsonText::uuidText(id)))
            missing.append(id);
    }
    return missing;
}

std::optional<QUuid> uuidFromRecordName(const QString &recordName)
{
    const QUuid id = QUuid::fromString(recordName);
    if (recordName.size() != 36 || id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

QCoro::Task<std::optional<SyncError>> SyncService::fetchRemoteChanges()
{
    const bool firstFetch = !m_serverChangeToken;
    std::optional<SyncError> failure = co_await fetchChanges(m_serverChangeToken);
    // A machine that never synced with the zone (its library restored or
    // copied with sync on) has never queued what it held before: whatever
    // of it the server lacks goes up.
    if (!failure && firstFetch)
        co_await queueWhatTheServerLacks();
    if (!failure || !failure->hasCloudCode(CloudDatabaseError::ChangeTokenExpired))
        co_return failure;
    // The zone is another one (another role or server, a new or restored
    // database): whatever this machine holds may be missing there.
    setServerChangeToken(std::nullopt);
    m_serverRecordCache.clear();
    failure = co_await fetchChanges(std::nullopt);
    if (!failure)
        reconcileFullLibrary();
    co_return failure;
}

QCoro::Task<> SyncService::queueWhatTheServerLacks()
{
    SnippetStore &store = m_collaborators.store;
    QList<QUuid> ids;
    ids.reserve(store.groups().size() + store.snippets().size());
    for (const SnippetGroup &group : store.groups())
        ids.append(group.id);
    for (const Snippet &snippet : store.snippets())
        ids.append(snippet.id);
    // Looked up on another thread: a large library's look-ups take longer
    // than a turn of the event loop.
    QFuture<QList<QUuid>> looking = QtConcurrent::run(idsNotIn, m_wholeZone, std::move(ids));
    co_await outside(QFuture<void>(looking));
    const QList<QUuid> lacking = looking.result();
    SyncOutboxState state = m_outboxState;
    bool queued = false;
    for (const QUuid &id : lacking) {
        // Queued already, or changed or deleted meanwhile.
        if (state.changes.contains(id) || state.deletions.contains(id))
            continue;
        state.nextGeneration = SyncOutboxState::generationAfter(state.nextGeneration);
        state.changes.insert(id, state.nextGeneration);
        queued = true;
    }
    if (queued)
        persistOutbox(state);
}

// Applies everything fetched and stores the new token only at the very end,
// so that a failure anywhere fetches the same changes again next time.
QCoro::Task<std::optional<SyncError>> SyncService::fetchChanges(std::optional<QByteArray> since)
{
    CloudResult<CloudZoneChanges> fetched
        = co_await outside(m_collaborators.database.fetchZoneChanges(QLatin1StringView(zoneName), since));
    if (auto *error = std::get_if<CloudDatabaseError>(&fetched))
        co_return SyncError::fromCloud(std::move(*error));
    FetchedRecords fetchedRecords;
    fetchedRecords.changes = std::move(std::get<CloudZoneChanges>(fetched));
    const CloudZoneChanges &changes = fetchedRecords.changes;
    m_wholeZone.clear();
    m_twinCandidates.reset();
    if (!changes.errors.isEmpty())
        co_return SyncError::fromCloud(changes.errors.first());
    // A whole library coming down is taken in and applied in slices, between
    // which the event loop runs: the user keeps typing and sees it counted down.
    QElapsedTimer slice;
    slice.start();
    // The first slice gets a turn of its own: the turn the answer came in has
    // spent its time on the answer already.
    if (!changes.changedRecords.isEmpty() && !co_await nextSlice(slice))
        co_return switchedOffDuringFetch();
    // This machine's own saves come back with the changes that follow the
    // stored token: applying them again would undo what happened here since,
    // such as a deletion.
    QList<CloudRecord> &news = fetchedRecords.news;
    QHash<QString, CloudRecord> &bases = fetchedRecords.bases;
    // Grown once: growing them record by record would copy or rehash a whole
    // library's worth in a single slice.
    const qsizetype arriving = changes.changedRecords.size();
    news.reserve(arriving);
    m_serverRecordCache.tags.reserve(m_serverRecordCache.tags.size() + arriving);
    if (!since)
        m_wholeZone.reserve(arriving);
    for (const CloudRecord &changed : changes.changedRecords) {
        if (slice.elapsed() >= applySlice.count()) {
            if (!co_await nextSlice(slice))
                co_return switchedOffDuringFetch();
        }
        if (!since)
            m_wholeZone.insert(changed.recordName);
        if (m_ownUploads.value(changed.recordName) != changed.changeTag) {
            news.append(changed);
            const auto known = m_serverRecordCache.records.constFind(changed.recordName);
            if (known != m_serverRecordCache.records.cend())
                bases.insert(changed.recordName, *known);
        }
        m_serverRecordCache.store(changed, changed.recordName);
    }
    bool counted = false;
    for (qsizetype next = 0; next < news.size(); ++next) {
        if (slice.elapsed() >= applySlice.count() || m_downloadedSnippets.size() >= downloadBatchSize) {
            setSyncStatus(SyncStatus::downloading(news.size() - next));
            counted = true;
            // The batch takes a turn of its own: growing a large library by
            // it may cost a slice's time by itself.
            const bool stillOn = co_await nextSlice(slice);
            addDownloadedSnippets();
            if (!stillOn || !co_await nextSlice(slice))
                co_return switchedOffDuringFetch();
        }
        const CloudRecord &changed = news.at(next);
        std::optional<CloudRecord> base;
        if (bases.contains(changed.recordName))
            base = bases.value(changed.recordName);
        if (auto failure = co_await applyFetchedRecord(changed, base)) {
            addDownloadedSnippets();
            co_return failure;
        }
    }
    // The changes are all in: a switch-off now changes nothing. The last
    // batch of a large download takes a turn of its own too.
    if (!m_downloadedSnippets.isEmpty() && (counted || slice.elapsed() >= applySlice.count()))
        co_await nextSlice(slice);
    addDownloadedSnippets();
    if (counted)
        setSyncStatus(SyncStatus::syncing());
    for (const QString &recordName : changes.deletedRecordNames) {
        m_ownUploads.remove(recordName);
        m_serverRecordCache.remove(recordName);
        if (const std::optional<QUuid> id = uuidFromRecordName(recordName))
            applyRemoteDeletion(*id);
    }
    // An idle cycle writes no file.
    SnippetStore &store = m_collaborators.store;
    if (!news.isEmpty() || !changes.deletedRecordNames.isEmpty()) {
        m_changesMoved = true;
        // Taking the library's snapshot for the write is a slice's work of its own.
        if (slice.elapsed() >= applySlice.count())
            co_await nextSlice(slice);
        co_await outside(store.saveNow());
        if (const auto &error = store.lastError())
            co_return SyncError {error->description, {}};
    }
    if (!changes.token)
        co_return SyncRecordError::missingChangeToken();
    for (const CloudRecord &changed : changes.changedRecords)
        m_ownUploads.remove(changed.recordName);
    setServerChangeToken(changes.token);
    co_return std::nullopt;
}

QCoro::Task<bool> SyncService::nextSlice(QElapsedTimer &slice)
{
    co_await outside(QCoro::sleepFor(std::chrono::milliseconds(0)));
    slice.restart();
    co_return m_collaborators.isSyncEnabled();
}

SyncError SyncService::switchedOffDuringFetch()
{
    // The same changes are fetched next time.
    return SyncError {QStringLiteral("Sync was switched off."), {}};
}

QCoro::Task<std::optional<SyncError>> SyncService::applyFetchedRecord(
    const CloudRecord &record, const std::optional<CloudRecord> &base)
{
    // An unreadable record of an item changed here is left to the push,
    // which settles it or gives the change up after a few cycles; failing
    // the pull on it would hold up every other change for ever.
    const auto unreadable = [&]() -> std::optional<SyncError> {
        const std::optional<QUuid> id = uuidFromRecordName(record.recordName);
        if (id && m_outboxState.changes.contains(*id))
            return std::nullopt;
        return SyncRecordError::couldNotDecode(record.recordName, record.recordType);
    };
    if (record.recordType == SyncRecordMapping::snippetRecordType) {
        SyncResult<std::optional<Snippet>> decoded = co_await decodeServerSnippet(record);
        if (auto *failure = std::get_if<SyncError>(&decoded))
            co_return std::move(*failure);
        const std::optional<Snippet> &snippet = std::get<std::optional<Snippet>>(decoded);
        if (!snippet)
            co_return unreadable();
        applyFetchedSnippet(*snippet, decodeKnown(base), SyncRecordMapping::losingEdit(record, now()));
        co_return std::nullopt;
    }
    if (record.recordType == SyncRecordMapping::groupRecordType) {
        const std::optional<SnippetGroup> group = SyncRecordMapping::decodeGroup(record, now());
        if (!group)
            co_return unreadable();
        applyFetchedGroup(*group);
        co_return std::nullopt;
    }
    // A type written by a newer version: skipping it lets this machine go on
    // syncing instead of failing every cycle on the same record.
    qCInfo(lcSync).noquote() << QStringLiteral("[Sync] Skipping unknown record type %1 (recordName: %2).")
                                    .arg(record.recordType, record.recordName);
    co_return std::nullopt;
}

void SyncService::applyFetchedSnippet(
    const Snippet &remote, const std::optional<Snippet> &base, const std::optional<Snippet> &losing)
{
    // A deletion waiting for the push stays: the push removes the record.
    if (m_outboxState.deletions.contains(remote.id))
        return;
    SnippetStore &store = m_collaborators.store;
    const std::optional<Snippet> local = store.snippet(remote.id);
    if (!local) {
        if (!m_wholeZone.isEmpty() && !remote.isDeleted())
            dropLocalTwinOf(remote);
        m_downloadedSnippets.append(remote);
        return;
    }
    const bool queued = m_outboxState.changes.contains(remote.id);
    Snippet remoteWithUsage = remote;
    const SnippetUsage usage = mergedUsage(remote, *local);
    remoteWithUsage.useCount = usage.useCount;
    remoteWithUsage.lastUsedAt = usage.lastUsedAt;

    // Another machine settled two edits of the snippet, maybe one of this
    // machine's: the losing one stays in the version history here too. A
    // fetch of the whole zone brings old news.
    if (losing && m_wholeZone.isEmpty() && !local->isDeleted() && !remote.isDeleted()) {
        noteConflict(remote);
        if (!queued && !visibleContentDiffers(*local, *losing)) {
            adoptRemoteSnippet(remoteWithUsage, true);
            return;
        }
        keepLosingEdit(*losing);
    }

    if (local->isDeleted() && remote.isDeleted()) {
        // The later deletion carries the text the other may not have seen.
        if (visibleContentDiffers(*local, remote) && isLaterEdit(remote, *local))
            adoptRemoteSnippet(remoteWithUsage, true);
        return;
    }
    // A deletion wins only over the edits made before it, and then keeps
    // their text; the push sends what this machine holds afterwards.
    if (local->isDeleted()) {
        if (remote.modifiedAt > *local->deletedAt) {
            adoptRemoteSnippet(remoteWithUsage, false);
            return;
        }
        adoptRemoteSnippet(deletionKeepingText(*local, remote), true);
        enqueueChange(remote.id);
        return;
    }
    if (remote.isDeleted()) {
        if (queued && local->modifiedAt > *remote.deletedAt)
            return;
        const Snippet kept = deletionKeepingText(remote, *local);
        adoptRemoteSnippet(kept, true);
        if (!queued && visibleContentDiffers(kept, remote))
            enqueueChange(remote.id);
        return;
    }
    // A fetch of the whole zone meets a library never compared with it (the
    // first sync of a data folder copied or restored with sync on, or a lost
    // zone): a text that differs is settled as two machines' edits are, and
    // the one that loses is kept as a version, as when sync is switched on.
    const bool firstMeeting = !queued && !m_wholeZone.isEmpty() && snippetContentDiffers(*local, remote);
    if ((!queued && !firstMeeting) || !snippetContentDiffers(*local, remote)) {
        // Uses leave the modification time alone: they are taken from any
        // copy, newer or not.
        if (isLaterEdit(remote, *local))
            adoptRemoteSnippet(remoteWithUsage, false);
        else
            adoptMergedUsage(*local, remote);
        return;
    }
    switch (m_strategy) {
    case ConflictResolutionStrategy::LocalWins:
        keepLosingEdit(remote);
        adoptMergedUsage(*local, remote);
        break;
    case ConflictResolutionStrategy::RemoteWins:
        adoptRemoteSnippet(remoteWithUsage, true);
        break;
    case ConflictResolutionStrategy::MostRecent: {
        const SettledEdits edits = settleEdits(*local, remote, base);
        adoptSettledEdits(*local, remote, edits);
        // The change stays queued: the push sends the settled snippet, and
        // the losing edit with it for the other machines to keep.
        if (edits.losing && (queued || !edits.localLost))
            m_losingEdits.insert(remote.id, *edits.losing);
        break;
    }
    case ConflictResolutionStrategy::Merge: {
        const Snippet merged = mergedSnippet(*local, remote);
        if (!snippetMatches(merged, *local))
            adoptRemoteSnippet(merged, true);
        break;
    }
    }
    // What this machine settled on goes up unless it is the server's.
    if (firstMeeting) {
        const std::optional<Snippet> settled = store.snippet(remote.id);
        if (settled && snippetContentDiffers(*settled, remote))
            enqueueChange(remote.id);
    }
}

void SyncService::addDownloadedSnippets()
{
    if (m_downloadedSnippets.isEmpty())
        return;
    const QList<Snippet> snippets = std::exchange(m_downloadedSnippets, {});
    SnippetBatch batch;
    for (const Snippet &snippet : snippets)
        batch.snippets.append(snippet);
    for (const Snippet &snippet : snippets)
        m_inFlightRemoteApplies.insert(snippet.id);
    m_collaborators.store.applyBatch(std::move(batch));
    for (const Snippet &snippet : snippets)
        m_inFlightRemoteApplies.remove(snippet.id);
}

void SyncService::applyFetchedGroup(const SnippetGroup &remote)
{
    if (m_outboxState.deletions.contains(remote.id))
        return;
    SnippetStore &store = m_collaborators.store;
    const std::optional<SnippetGroup> local = store.group(remote.id);
    if (!local) {
        if (!m_wholeZone.isEmpty())
            dropLocalTwinOf(remote);
        if (!store.group(remote.id))
            guardedWrite(remote.id, [&] { store.addGroup(remote); });
        return;
    }
    const auto queued = m_outboxState.changes.constFind(remote.id);
    if (queued == m_outboxState.changes.cend()) {
        if (remote.modifiedAt > local->modifiedAt)
            adoptRemoteGroup(remote);
        else if (!m_wholeZone.isEmpty() && groupContentDiffers(*local, remote))
            enqueueChange(remote.id);
        return;
    }
    const quint64 generation = *queued;
    bool adopt = false;
    if (!groupContentDiffers(*local, remote)) {
        adopt = remote.modifiedAt > local->modifiedAt;
    } else {
        switch (m_strategy) {
        case ConflictResolutionStrategy::LocalWins:
            adopt = false;
            break;
        case ConflictResolutionStrategy::RemoteWins:
            adopt = true;
            break;
        case ConflictResolutionStrategy::MostRecent:
        case ConflictResolutionStrategy::Merge:
            adopt = remote.modifiedAt >= local->modifiedAt;
            break;
        }
    }
    if (adopt) {
        adoptRemoteGroup(remote);
        acknowledgeChange(remote.id, generation);
    }
}

void SyncService::applyRemoteDeletion(const QUuid &id)
{
    // A pending local change wins: the push creates the record again.
    if (m_outboxState.changes.contains(id))
        return;
    guardedWrite(id, [&] { removeLocalItem(id); });
}

void SyncService::removeLocalItem(const QUuid &id)
{
    SnippetStore &store = m_collaborators.store;
    if (store.snippet(id))
        store.moveToRecentlyDeleted(id);
    else if (store.group(id))
        store.deleteGroup(id, false);
}
