#include "sync/SyncService.h"

#include "sync/SyncFieldMerge.h"
#include "sync/SyncRecordMapping.h"

#include "sync/SyncLogging.h"

#include "base/Json.h"
#include "storage/SnippetStore.h"

#include <tuple>

namespace {

Snippet withUsage(Snippet snippet, const SnippetUsage &usage)
{
    snippet.useCount = usage.useCount;
    snippet.lastUsedAt = usage.lastUsedAt;
    return snippet;
}

} // namespace

SnippetUsage SyncService::mergedUsage(const Snippet &first, const Snippet &second)
{
    SnippetUsage usage;
    usage.useCount = std::max(first.useCount, second.useCount);
    if (first.lastUsedAt && second.lastUsedAt)
        usage.lastUsedAt = *first.lastUsedAt > *second.lastUsedAt ? first.lastUsedAt : second.lastUsedAt;
    else
        usage.lastUsedAt = first.lastUsedAt ? first.lastUsedAt : second.lastUsedAt;
    return usage;
}

bool SyncService::snippetContentDiffers(const Snippet &a, const Snippet &b)
{
    return a.abbreviation != b.abbreviation || a.label != b.label || a.content != b.content
        || a.richTextData != b.richTextData || a.hotkey != b.hotkey || a.tags != b.tags || a.matchType != b.matchType
        || a.caseSensitivity != b.caseSensitivity || a.triggerMode != b.triggerMode
        || a.appFilterMode != b.appFilterMode || a.filteredApps != b.filteredApps || a.isEnabled != b.isEnabled
        || a.groupId != b.groupId || a.imageFileName != b.imageFileName || a.contentType != b.contentType
        || a.codeLanguage != b.codeLanguage || a.deletedAt != b.deletedAt;
}

bool SyncService::visibleContentDiffers(const Snippet &a, const Snippet &b)
{
    Snippet placedAsA = b;
    placedAsA.deletedAt = a.deletedAt;
    return snippetContentDiffers(a, placedAsA);
}

bool SyncService::groupContentDiffers(const SnippetGroup &a, const SnippetGroup &b)
{
    return a.name != b.name || a.parentId != b.parentId || a.isEnabled != b.isEnabled || a.sortOrder != b.sortOrder
        || a.defaultCaseSensitivity != b.defaultCaseSensitivity || a.defaultTriggerMode != b.defaultTriggerMode;
}

Snippet SyncService::mergedSnippet(const Snippet &local, const Snippet &remote)
{
    Snippet merged = withUsage(local, mergedUsage(local, remote));
    if (isLaterEdit(remote, local)) {
        merged.content = remote.content;
        merged.abbreviation = remote.abbreviation;
        merged.label = remote.label;
    }
    merged.modifiedAt = remote.modifiedAt >= local.modifiedAt ? remote.modifiedAt : local.modifiedAt;
    return merged;
}

Snippet SyncService::deletionKeepingText(const Snippet &deleted, const Snippet &live) const
{
    if (!visibleContentDiffers(deleted, live))
        return withUsage(deleted, mergedUsage(deleted, live));
    // The deleting machine had not seen the edit: its text goes into
    // Recently Deleted, and the changed snippet is a change of its own.
    Snippet kept = withUsage(live, mergedUsage(deleted, live));
    kept.deletedAt = deleted.deletedAt;
    kept.modifiedAt = std::max(now(), deleted.modifiedAt);
    return kept;
}

bool SyncService::isLaterEdit(const Snippet &a, const Snippet &b)
{
    if (a.modifiedAt != b.modifiedAt)
        return a.modifiedAt > b.modifiedAt;
    return std::tie(a.content, a.abbreviation, a.label) > std::tie(b.content, b.abbreviation, b.label);
}

bool SyncService::snippetMatches(const Snippet &a, const Snippet &b)
{
    return !snippetContentDiffers(a, b) && a.useCount == b.useCount && a.lastUsedAt == b.lastUsedAt
        && a.modifiedAt == b.modifiedAt;
}

QCoro::Task<std::optional<SyncError>> SyncService::resolvePushConflict(
    const Snippet &local, const Snippet &remote, const CloudRecord &serverRecord)
{
    if (local.isDeleted() && remote.isDeleted()) {
        // The later deletion carries the text the other may not have seen.
        if (!visibleContentDiffers(local, remote))
            co_return std::nullopt;
        if (isLaterEdit(local, remote))
            co_return co_await uploadResolvedSnippet(local, serverRecord);
        adoptRemoteSnippet(remote, true);
        co_return std::nullopt;
    }
    // A deletion wins only over the edits made before it, and then keeps
    // their text, on this machine and on the server.
    if (local.isDeleted()) {
        if (remote.modifiedAt > *local.deletedAt) {
            adoptRemoteSnippet(remote, false);
            co_return std::nullopt;
        }
        const Snippet kept = deletionKeepingText(local, remote);
        adoptRemoteSnippet(kept, true);
        co_return co_await uploadResolvedSnippet(kept, serverRecord);
    }
    if (remote.isDeleted()) {
        if (local.modifiedAt > *remote.deletedAt)
            co_return co_await uploadResolvedSnippet(local, serverRecord);
        const Snippet kept = deletionKeepingText(remote, local);
        adoptRemoteSnippet(kept, true);
        if (!visibleContentDiffers(kept, remote))
            co_return std::nullopt;
        co_return co_await uploadResolvedSnippet(kept, serverRecord);
    }
    if (!snippetContentDiffers(local, remote)) {
        // Only the use counts or dates differ (a save without the server's
        // tag, after a restart or a switch off and on): both sides get the
        // larger count and the later dates, and no version is made.
        Snippet both = withUsage(local, mergedUsage(local, remote));
        both.modifiedAt = std::max(local.modifiedAt, remote.modifiedAt);
        if (!snippetMatches(both, local))
            adoptRemoteSnippet(both, false);
        if (snippetMatches(both, remote)) {
            m_serverRecordCache.store(serverRecord, serverRecord.recordName);
            co_return std::nullopt;
        }
        co_return co_await uploadResolvedSnippet(both, serverRecord);
    }
    switch (m_strategy) {
    case ConflictResolutionStrategy::LocalWins:
        keepLosingEdit(remote);
        adoptMergedUsage(local, remote);
        co_return co_await uploadResolvedSnippet(withUsage(local, mergedUsage(local, remote)), serverRecord);
    case ConflictResolutionStrategy::RemoteWins:
        adoptRemoteSnippet(withUsage(remote, mergedUsage(remote, local)), true);
        co_return std::nullopt;
    case ConflictResolutionStrategy::MostRecent:
        co_return co_await settleConcurrentEdits(local, remote, serverRecord);
    case ConflictResolutionStrategy::Merge:
        break;
    }
    const Snippet merged = mergedSnippet(local, remote);
    const bool matchesLocal = snippetMatches(merged, local);
    const bool matchesRemote = snippetMatches(merged, remote);
    if (!matchesLocal)
        adoptRemoteSnippet(merged, true);
    if (matchesRemote) {
        m_serverRecordCache.store(serverRecord, serverRecord.recordName);
        co_return std::nullopt;
    }
    co_return co_await uploadResolvedSnippet(merged, serverRecord);
}

QCoro::Task<std::optional<SyncError>> SyncService::settleConcurrentEdits(
    const Snippet &local, const Snippet &remote, const CloudRecord &serverRecord)
{
    // The upload that met the server's version was built on the cached one.
    std::optional<CloudRecord> known;
    if (m_serverRecordCache.records.contains(serverRecord.recordName))
        known = m_serverRecordCache.records.value(serverRecord.recordName);
    const SettledEdits edits = settleEdits(local, remote, decodeKnown(known));
    adoptSettledEdits(local, remote, edits);
    if (!edits.losing && snippetMatches(edits.settled, remote)) {
        m_serverRecordCache.store(serverRecord, serverRecord.recordName);
        co_return std::nullopt;
    }
    co_return co_await uploadResolvedSnippet(edits.settled, serverRecord, edits.losing);
}

SyncService::SettledEdits SyncService::settleEdits(
    const Snippet &local, const Snippet &remote, const std::optional<Snippet> &base)
{
    const bool localNewer = isLaterEdit(local, remote);
    const Snippet &newer = localNewer ? local : remote;
    const Snippet &older = localNewer ? remote : local;
    const SyncFieldMerge::Merged merged
        = base ? SyncFieldMerge::merge(*base, newer, older) : SyncFieldMerge::Merged {newer, true};
    SettledEdits edits {withUsage(merged.snippet, mergedUsage(local, remote)), std::nullopt, false};
    // A snippet made of both edits is a change of its own, later than both,
    // so that every machine takes it.
    const QDateTime latest = std::max(local.modifiedAt, remote.modifiedAt);
    edits.settled.modifiedAt
        = snippetContentDiffers(merged.snippet, newer) ? std::max(now(), latest.addMSecs(1)) : latest;
    if (merged.overlapped) {
        edits.losing = older;
        edits.localLost = !localNewer;
        noteConflict(edits.settled);
    }
    return edits;
}

void SyncService::adoptSettledEdits(const Snippet &local, const Snippet &remote, const SettledEdits &edits)
{
    if (edits.losing && !edits.localLost)
        keepLosingEdit(remote);
    if (!snippetMatches(edits.settled, local))
        adoptRemoteSnippet(edits.settled, edits.localLost);
}

std::optional<Snippet> SyncService::decodeKnown(const std::optional<CloudRecord> &record) const
{
    if (!record)
        return std::nullopt;
    return SyncRecordMapping::decodeSnippet(*record, std::nullopt, now());
}

void SyncService::noteConflict(const Snippet &settled)
{
    const QString title = settled.displayTitle();
    if (!m_conflictTitles.contains(title))
        m_conflictTitles.append(title);
}

QString SyncService::conflictNotice()
{
    const QStringList titles = std::exchange(m_conflictTitles, {});
    if (titles.isEmpty())
        return {};
    if (titles.size() == 1)
        return QStringLiteral("\"%1\" was changed on two machines at once: the newer change is kept, the other is in "
                              "its version history.")
            .arg(titles.first());
    return QStringLiteral("%1 snippets were changed on two machines at once: the newer changes are kept, the others "
                          "are in their version histories.")
        .arg(titles.size());
}

QCoro::Task<std::optional<SyncError>> SyncService::uploadResolvedSnippet(
    Snippet winner, CloudRecord serverRecord, std::optional<Snippet> losing)
{
    SyncResult<std::optional<QString>> staging = co_await outside(m_staging.stage(winner));
    if (auto *failure = std::get_if<SyncError>(&staging))
        co_return std::move(*failure);
    const std::optional<QString> stagedPath = std::get<std::optional<QString>>(staging);
    encodeSnippet(winner, serverRecord, stagedPath);
    if (losing)
        SyncRecordMapping::setLosingEdit(serverRecord, *losing);
    CloudResult<CloudRecord> saved = co_await outside(m_collaborators.database.saveRecord(serverRecord));
    scheduleDiscard(stagedPath);
    if (auto *error = std::get_if<CloudDatabaseError>(&saved))
        co_return SyncError::fromCloud(std::move(*error));
    rememberSaved(std::get<CloudRecord>(saved));
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::resolveGroupConflict(
    const SnippetGroup &local, const CloudRecord &serverRecord, bool *settled)
{
    const std::optional<SnippetGroup> remote = SyncRecordMapping::decodeGroup(serverRecord, now());
    if (!remote)
        co_return std::nullopt;
    const bool localWins = m_strategy == ConflictResolutionStrategy::LocalWins
        || (m_strategy != ConflictResolutionStrategy::RemoteWins && local.modifiedAt > remote->modifiedAt);
    if (localWins) {
        if (auto failure = co_await uploadResolvedGroup(local, serverRecord))
            co_return failure;
    } else {
        adoptRemoteGroup(*remote);
    }
    *settled = true;
    co_return std::nullopt;
}

QCoro::Task<std::optional<SyncError>> SyncService::uploadResolvedGroup(
    const SnippetGroup &winner, CloudRecord serverRecord)
{
    SyncRecordMapping::encodeGroup(winner, serverRecord);
    CloudResult<CloudRecord> saved = co_await outside(m_collaborators.database.saveRecord(serverRecord));
    if (auto *error = std::get_if<CloudDatabaseError>(&saved))
        co_return SyncError::fromCloud(std::move(*error));
    rememberSaved(std::get<CloudRecord>(saved));
    co_return std::nullopt;
}

void SyncService::adoptRemoteSnippet(const Snippet &snippet, bool saveVersion)
{
    SnippetStore &store = m_collaborators.store;
    const std::optional<Snippet> local = store.snippet(snippet.id);
    const bool visible = saveVersion && local && visibleContentDiffers(*local, snippet);
    guardedWrite(snippet.id, [&] { store.updateSnippet(snippet, visible, true); });
}

void SyncService::adoptMergedUsage(const Snippet &local, const Snippet &remote)
{
    const Snippet merged = withUsage(local, mergedUsage(local, remote));
    if (merged.useCount == local.useCount && merged.lastUsedAt == local.lastUsedAt)
        return;
    guardedWrite(local.id, [&] { m_collaborators.store.updateSnippet(merged, false, true); });
}

void SyncService::keepLosingEdit(const Snippet &losing)
{
    const std::optional<Snippet> local = m_collaborators.store.snippet(losing.id);
    if (!local || !visibleContentDiffers(*local, losing))
        return;
    qCInfo(lcSync).noquote() << QStringLiteral("[Sync] Conflict on snippet %1: the losing edit is kept as a version.")
                                    .arg(JsonText::uuidText(losing.id));
    m_collaborators.store.keepVersion(losing, QStringLiteral("From another machine"));
}

bool SyncService::giveUpUnsettledChange(const QUuid &id, const QString &name, const std::optional<Snippet> &local)
{
    const int attempts = ++m_unsettledAttempts[id];
    const bool givenUp = attempts >= settleAttempts;
    if (givenUp) {
        m_unsettledAttempts.remove(id);
        if (local)
            m_collaborators.store.keepVersion(*local, QStringLiteral("Not sent to the sync server"));
        m_unsettledNotice = QStringLiteral(
            "The sync server holds a version of \"%1\" that cannot be read; this machine's change was not sent "
            "after %2 tries.")
                                .arg(name)
                                .arg(attempts);
    } else {
        m_unsettledNotice = QStringLiteral("The sync server holds a version of \"%1\" that cannot be read; this "
                                           "machine's change waits (try %2 of %3).")
                                .arg(name)
                                .arg(attempts)
                                .arg(settleAttempts);
    }
    qCWarning(lcSync).noquote() << QStringLiteral("[Sync] %1 %2").arg(JsonText::uuidText(id), *m_unsettledNotice);
    return givenUp;
}

void SyncService::rememberSaved(const CloudRecord &stored)
{
    m_serverRecordCache.store(stored, stored.recordName);
    m_ownUploads.insert(stored.recordName, stored.changeTag);
    m_changesMoved = true;
}

void SyncService::adoptRemoteGroup(const SnippetGroup &group)
{
    guardedWrite(group.id, [&] { m_collaborators.store.updateGroup(group, true); });
}

CloudRecord SyncService::record(const QUuid &id, const QString &recordType) const
{
    const QString recordName = JsonText::uuidText(id);
    const auto cached = m_serverRecordCache.records.constFind(recordName);
    if (cached != m_serverRecordCache.records.cend())
        return *cached;
    return CloudRecord {
        recordType, recordName, QLatin1StringView(zoneName), m_serverRecordCache.tags.value(recordName), {}};
}

void SyncService::encodeSnippet(
    const Snippet &snippet, CloudRecord &record, const std::optional<QString> &imageAssetPath) const
{
    SyncRecordMapping::encodeSnippet(
        snippet, record, imageAssetPath, [&] { return m_collaborators.imageFileExists(snippet.id); });
}

QCoro::Task<SyncResult<std::optional<Snippet>>> SyncService::decodeServerSnippet(const CloudRecord &record)
{
    SyncResult<std::optional<QByteArray>> image = co_await outside(SyncImageStaging::download(record));
    if (auto *failure = std::get_if<SyncError>(&image))
        co_return std::move(*failure);
    co_return SyncRecordMapping::decodeSnippet(record, std::get<std::optional<QByteArray>>(image), now());
}

void SyncService::scheduleDiscard(std::optional<QString> stagedPath)
{
    SyncImageStaging::discard(std::move(stagedPath));
}
