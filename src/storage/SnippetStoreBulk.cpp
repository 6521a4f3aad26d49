// Changes of many records at once, announced and saved as one.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"

#include "base/BackgroundRelease.h"
#include "base/FreedMemory.h"
#include "base/FreshPages.h"
#include "base/NotificationBus.h"

namespace {

// The clock is read once per this many snippets; a read costs more than
// storing one.
constexpr qsizetype snippetsPerClockRead = 64;

// Room for `count` more snippets at the end of the list, made in one step.
// A list mapped apart from the allocator's arenas grows by having its pages
// remapped, which moves no record. A smaller one moves to a new block each
// time it doubles, and its move into a block mapped apart writes every
// record into fresh pages within one append: it is moved once, here, into a
// block with room for all. Qt's reserve() would copy each record instead.
// Gives where the list's new memory starts and where its room ends; none
// when the list was left where it was.
std::pair<const Snippet *, const Snippet *> makeRoom(QList<Snippet> &snippets, qsizetype count)
{
    if (snippets.capacity() * qsizetype(sizeof(Snippet)) >= qsizetype(FreedMemory::largeBlockBytes))
        return {};
    QList<Snippet> grown;
    grown.reserve(snippets.size() + count);
    grown.append(std::move(snippets));
    snippets.swap(grown);
    return {snippets.constData(), snippets.constData() + snippets.capacity()};
}

// The `count` records after the next `skipped` will land in room that the
// list has made and nothing has written to yet. Its pages are faulted in on
// another thread meanwhile, so that no slice waits in a fault while a freed
// block is being unmapped (which holds the process's memory map); only
// while the list is still in the memory that room belongs to.
void faultInRoomAhead(const QList<Snippet> &snippets, const std::pair<const Snippet *, const Snippet *> &room,
    qsizetype skipped, qsizetype count)
{
    const auto [start, roomEnd] = room;
    if (!start || snippets.constData() != start)
        return;
    const Snippet *const first = std::min(snippets.constData() + snippets.size() + skipped, roomEnd);
    FreshPages::faultInBackground(first, std::min(first + count, roomEnd));
}

} // namespace

void SnippetStore::applyBatch(SnippetBatch batch)
{
    if (batch.isEmpty())
        return;
    BatchInProgress progress;
    progress.batch = std::move(batch);
    storeBatchRecords(progress, QDeadlineTimer(QDeadlineTimer::Forever));
    announceBatch(progress);
}

void SnippetStore::applyBatchInSlices(SnippetBatch batch, std::function<void()> applied)
{
    BatchInProgress &queued = m_slicedBatches.emplace_back();
    queued.batch = std::move(batch);
    queued.applied = std::move(applied);
    if (m_slicedBatches.size() == 1)
        continueSlicedBatches();
}

void SnippetStore::continueSlicedBatches()
{
    if (!workOnSlicedBatches(QDeadlineTimer(m_collaborators.batchSliceLength))) {
        QTimer::singleShot(0, this, &SnippetStore::continueSlicedBatches);
        return;
    }
    if (m_savesAfterBatches.isEmpty())
        return;
    // This save writes the batches too.
    m_saveTimer.stop();
    saveNow().then(this, [waiting = std::exchange(m_savesAfterBatches, {})] {
        for (const auto &save : waiting)
            save->finish();
    });
}

bool SnippetStore::workOnSlicedBatches(const QDeadlineTimer &deadline)
{
    while (!m_slicedBatches.empty()) {
        if (!storeBatchRecords(m_slicedBatches.front(), deadline))
            return false;
        BatchInProgress stored = std::move(m_slicedBatches.front());
        m_slicedBatches.pop_front();
        announceBatch(stored);
        if (stored.applied)
            stored.applied();
    }
    return true;
}

void SnippetStore::dropSlicedBatches()
{
    std::deque<BatchInProgress> dropped = std::exchange(m_slicedBatches, {});
    for (const auto &save : std::exchange(m_savesAfterBatches, {}))
        save->finish();
    for (BatchInProgress &batch : dropped) {
        if (batch.applied)
            batch.applied();
    }
}

bool SnippetStore::storeBatchRecords(BatchInProgress &progress, const QDeadlineTimer &deadline)
{
    SnippetBatch &batch = progress.batch;
    if (!progress.groupsStored) {
        progress.groupsStored = true;
        // A load that ends while the batch goes in merges what is in by then
        // instead of replacing it, as for any change made before it ends.
        if (!m_isHydrated)
            ++m_preHydrationMutationGeneration;
        // The groups go in first and at once, and are announced at once (the
        // group index points into their list), so that no stored snippet
        // names a group that is not there yet.
        if (!batch.groups.isEmpty()) {
            // Looked up by id once, not per group: a sync apply may bring thousands.
            QHash<QUuid, qsizetype> groupPositions;
            for (qsizetype position = 0; position < m_groups.size(); ++position)
                groupPositions.insert(m_groups[position].id, position);
            for (const SnippetGroup &group : std::as_const(batch.groups)) {
                if (const auto stored = groupPositions.constFind(group.id); stored != groupPositions.cend()) {
                    m_groups[*stored] = group;
                } else {
                    groupPositions.insert(group.id, m_groups.size());
                    m_groups.append(group);
                }
            }
            emit groupsChanged();
        }
        // The index and the changes noted for the saves are grown once, not
        // while the records go in: a rehash of hundreds of thousands would
        // take a slice of its own and more.
        m_positions.reserve(m_positions.size() + batch.snippets.size());
        {
            const std::lock_guard guard(m_persistableLock);
            m_changedUntilSnapshot.reserve(m_changedUntilSnapshot.size() + batch.snippets.size());
        }
        progress.stored.reserve(batch.snippets.size());
    }
    // Every slice stores something, however short. The batch hands its
    // snippets over a block at a time, and each block goes once its records
    // are in: the library and the batch never both hold all of them.
    for (;;) {
        if (progress.nextSnippet == progress.block.size()) {
            // What the records left behind goes at once, and elsewhere:
            // freeing it is no small work either.
            const bool released = !progress.block.isEmpty();
            if (released)
                releaseInBackground(std::exchange(progress.block, {}));
            if (batch.snippets.isEmpty())
                break;
            progress.block = batch.snippets.takeFirstBlock();
            progress.nextSnippet = 0;
            // As much memory as the freed block gives back.
            if (released)
                faultInRoomAhead(m_snippets, progress.room, progress.block.size(),
                    std::min(progress.block.size(), batch.snippets.size()));
        }
        Snippet &snippet = progress.block[progress.nextSnippet++];
        // The library is grown once for the rest of the batch, the first
        // time a record would not fit, rather than doubled again and again.
        if (m_snippets.size() == m_snippets.capacity() && indexOf(snippet.id) < 0)
            progress.room
                = makeRoom(m_snippets, 1 + progress.block.size() - progress.nextSnippet + batch.snippets.size());
        progress.stored.append(snippet.id);
        storeSnippet(std::move(snippet));
        const bool more = progress.nextSnippet < progress.block.size() || !batch.snippets.isEmpty();
        if (progress.stored.size() % snippetsPerClockRead == 0 && more && deadline.hasExpired())
            return false;
    }
    while (progress.nextEdit < batch.edits.size()) {
        Snippet &edit = batch.edits[progress.nextEdit++];
        if (reviseSnippet(edit, true, false))
            progress.edited.append(edit.id);
        if (progress.nextEdit < batch.edits.size() && deadline.hasExpired())
            return false;
    }
    return true;
}

void SnippetStore::announceBatch(const BatchInProgress &progress)
{
    const SnippetBatch &batch = progress.batch;
    if (batch.groups.isEmpty() && progress.stored.isEmpty() && batch.edits.isEmpty())
        return;
    m_collaborators.index.scheduleRebuild(m_snippets);
    if (!progress.stored.isEmpty() || !progress.edited.isEmpty())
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
    for (const SnippetGroup &group : batch.groups)
        enqueue(group.id);
    for (const QUuid &id : progress.stored)
        enqueue(id);
    for (const QUuid &id : progress.edited)
        enqueue(id);
}
