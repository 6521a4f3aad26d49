#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetStoreSyncHook.h"

#include "base/NotificationBus.h"
#include "base/UserDefaults.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

SnippetStore *sharedStore = nullptr;

template <typename Record> void sortStable(QList<Record> &records, auto key)
{
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) { return key(a) < key(b); });
}

// By id: a later record of `loaded` replaces an earlier one, and every
// in-memory record replaces a loaded one.
template <typename Record> QList<Record> mergedById(const QList<Record> &loaded, const QList<Record> &inMemory)
{
    QHash<QUuid, Record> byId;
    for (const Record &record : loaded)
        byId.insert(record.id, record);
    for (const Record &record : inMemory)
        byId.insert(record.id, record);
    return byId.values();
}

} // namespace

SnippetStore::SnippetStore(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    // One save after another, in the order their snapshots were taken: each
    // takes its place in the file layer's line when it starts, so saves side
    // by side could write an older snapshot after a newer one.
    m_fileWork.setMaxThreadCount(1);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_collaborators.saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveNow(); });
    m_usageSaveTimer.setSingleShot(true);
    m_usageSaveTimer.setInterval(m_collaborators.usageSaveDelay);
    connect(&m_usageSaveTimer, &QTimer::timeout, this, [this] { saveNow(); });
    connect(this, &SnippetStore::groupsChanged, this, [this] { m_groupIndex.reset(); });
    m_recordLookup = std::make_shared<const SnippetStoreIndex::RecordLookup>([this](const QUuid &id) {
        const qsizetype index = indexOf(id);
        return index < 0 ? nullptr : &m_snippets.at(index);
    });
    m_collaborators.index.readRecordsFrom(m_recordLookup);
    hydrate();
}

SnippetStore::~SnippetStore()
{
    m_fileWork.waitForDone();
}

SnippetStore &SnippetStore::shared()
{
    Q_ASSERT_X(sharedStore, "SnippetStore::shared", "wired at start");
    return *sharedStore;
}

void SnippetStore::setShared(SnippetStore *store)
{
    sharedStore = store;
}

QCoro::Task<> SnippetStore::hydrationTask()
{
    if (!m_hydrationFinished)
        co_await qCoro(this, &SnippetStore::hydrationFinished);
}

UserDefaults &SnippetStore::defaults() const
{
    return m_collaborators.defaults ? *m_collaborators.defaults : UserDefaults::shared();
}

void SnippetStore::hydrate()
{
    const qint64 startingGeneration = m_replacementGeneration;
    setLoading(true);
    SnippetStoreFiles *files = &m_collaborators.files;
    QtConcurrent::run(&m_fileWork, [files] {
        return files->loadLibrary();
    }).then(this, [this, startingGeneration](LoadedLibrary loaded) {
        finishHydration(startingGeneration, std::move(loaded));
        m_hydrationFinished = true;
        emit hydrationFinished();
    });
}

void SnippetStore::finishHydration(qint64 startingGeneration, LoadedLibrary library)
{
    if (m_replacementGeneration != startingGeneration) {
        // A restored library replaced the files meanwhile; what this load
        // read, or failed to read, no longer matters.
        setLoading(false);
        return;
    }
    // An unreadable file has been set aside by the file layer (or is held
    // back from every save), so saving goes on as after any load: a new
    // library starts beside the old file, and no change is accepted unsaved.
    if (library.snippetsReadError) {
        m_unreadableFiles.append(
            {LibraryFile::Snippets, library.snippetsReadError->setAsidePath, {}, library.snippetsReadError->salvaged});
    }
    if (library.groupsReadError)
        m_unreadableFiles.append({LibraryFile::Groups, library.groupsSetAsidePath, {}, library.groupsSalvaged});
    for (const LibraryFile file : {LibraryFile::Snippets, LibraryFile::Groups}) {
        if (const QStringList unread = m_collaborators.files.unreadEntries(file); !unread.isEmpty())
            m_unreadableFiles.append({file, std::nullopt, unread});
    }

    installLoaded(library);
    m_isHydrated = true;
    resetPersistable();
    if (library.snippetsReadError)
        setLastError(library.snippetsReadError);
    else if (library.groupsReadError)
        setLastError(SnippetStoreError::groupsUnreadable(*library.groupsReadError, library.groupsSetAsidePath));
    else
        setLastError(std::nullopt);

    // What was kept of a file read only in part is written anew at once: the
    // file itself has been set aside.
    const bool salvaged = (library.snippetsReadError && library.snippetsReadError->salvaged)
        || (library.groupsReadError && library.groupsSalvaged);
    const bool saveNeeded = library.movedImagesToFiles || m_needsSaveAfterHydration || salvaged;
    m_preHydrationMutationGeneration = 0;
    m_needsSaveAfterHydration = false;
    if (saveNeeded)
        scheduleSave();

    // The starter group belongs to a library that was read; the old one may
    // come back from its set-aside file.
    if (!library.snippetsReadError)
        ensureDateTimeGroup();
    purgeExpiredRecentlyDeleted();
    rebuildCacheSynchronously();
    m_collaborators.prewarmRegexCache(m_snippets);
    setLoading(false);
}

void SnippetStore::installLoaded(LoadedLibrary &loaded)
{
    if (m_preHydrationMutationGeneration == 0) {
        m_snippets = std::move(loaded.snippets);
        if (loaded.groups)
            m_groups = std::move(*loaded.groups);
    } else {
        m_snippets = mergedById(loaded.snippets, m_snippets);
        sortStable(m_snippets, [](const Snippet &s) { return s.createdAt; });
        if (loaded.groups) {
            m_groups = mergedById(*loaded.groups, m_groups);
            sortStable(m_groups, [](const SnippetGroup &g) { return g.sortOrder; });
        }
    }
    renumberPositions(0);
    emit snippetsChanged();
    emit groupsChanged();
}

void SnippetStore::cancelPendingSave()
{
    m_saveTimer.stop();
    m_usageSaveTimer.stop();
    m_promptSavePending = false;
}

void SnippetStore::waitForFileWork()
{
    m_fileWork.waitForDone();
}

void SnippetStore::scheduleSave()
{
    if (!m_isHydrated) {
        ++m_preHydrationMutationGeneration;
        m_needsSaveAfterHydration = true;
        return;
    }
    m_saveTimer.start();
}

void SnippetStore::scheduleUsageSave()
{
    if (!m_isHydrated) {
        scheduleSave();
        return;
    }
    // A save already due writes the use too; a later one restarts no wait,
    // so that steady expansions still reach the file once per delay.
    if (!m_saveTimer.isActive() && !m_promptSavePending && !m_usageSaveTimer.isActive())
        m_usageSaveTimer.start();
}

QFuture<void> SnippetStore::saveNow()
{
    if (!m_isHydrated) {
        m_needsSaveAfterHydration = true;
        return QtFuture::makeReadyFuture();
    }
    if (!m_slicedBatches.empty()) {
        auto save = std::make_shared<QPromise<void>>();
        save->start();
        m_savesAfterBatches.append(save);
        return save->future();
    }
    // This save writes every use so far.
    m_usageSaveTimer.stop();
    SnippetStoreFiles *files = &m_collaborators.files;
    // The list is shared, not copied: the states to write are worked out on
    // the file thread, which the store's end waits for.
    std::function<void()> outboxOnDisk = m_collaborators.sync->queuedChangesOnDisk();
    const qint64 snapshot = ++m_snapshotsTaken;
    return QtConcurrent::run(&m_fileWork,
        [this, files, outboxOnDisk, snapshot, snippets = m_snippets, groups = m_groups] {
            outboxOnDisk();
            return files->saveLibrary(persistableStates(snippets, snapshot), groups);
        })
        .then(this, [this](const std::optional<SnippetStoreError> &error) {
            setLastError(error);
            emit filesSaved();
        });
}

std::optional<SnippetStoreError> SnippetStore::flushNow()
{
    // The program is ending: what the user asked to bring in goes in whole
    // and is written with the rest.
    workOnSlicedBatches(QDeadlineTimer(QDeadlineTimer::Forever));
    cancelPendingSave();
    if (!m_isHydrated)
        return std::nullopt;
    m_collaborators.sync->queuedChangesOnDisk()();
    std::optional<SnippetStoreError> error = m_collaborators.files.saveLibrary(persistableSnippetsAtExit(), m_groups);
    for (const auto &save : std::exchange(m_savesAfterBatches, {}))
        save->finish();
    return error;
}

void SnippetStore::replaceAllSnippets(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    ++m_replacementGeneration;
    dropSlicedBatches();
    m_snippets = snippets;
    renumberPositions(0);
    m_groups = groups;
    emit snippetsChanged();
    emit groupsChanged();
    m_isHydrated = true;
    m_preHydrationMutationGeneration = 0;
    m_needsSaveAfterHydration = false;
    resetPersistable();
    rebuildCacheSynchronously();
    m_collaborators.prewarmRegexCache(m_snippets);
    NotificationBus::shared().post(Notifications::snippetsDidChange);
    setLastError(std::nullopt);
}

void SnippetStore::rebuildCacheSynchronously()
{
    m_collaborators.index.rebuildNow(m_snippets);
}

void SnippetStore::notifyChanged(const QUuid &id)
{
    notifyChanged(id, OutboxAction::Change);
}

void SnippetStore::notifyChanged(const QUuid &id, OutboxAction action)
{
    NotificationBus::shared().post(Notifications::snippetsDidChange);
    SnippetStoreSyncHook *sync = m_collaborators.sync;
    if (!m_collaborators.isSyncEnabled() || sync->isApplyingRemote(id))
        return;
    if (action == OutboxAction::Change)
        sync->enqueueChange(id);
    else
        sync->enqueueDeletion(id);
}

void SnippetStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void SnippetStore::setLastError(std::optional<SnippetStoreError> error)
{
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

qsizetype SnippetStore::indexOf(const QUuid &id) const
{
    return m_positions.value(id, -1);
}

void SnippetStore::appendSnippet(Snippet snippet)
{
    if (!m_positions.contains(snippet.id))
        m_positions.insert(snippet.id, m_snippets.size());
    m_snippets.append(std::move(snippet));
}

void SnippetStore::renumberPositions(qsizetype first)
{
    if (first == 0) {
        m_positions.clear();
        m_positions.reserve(m_snippets.size());
    }
    // Positions only move down, so an entry above its record's position now
    // is that record's, and one below it belongs to an earlier record.
    for (qsizetype position = first; position < m_snippets.size(); ++position) {
        const auto entry = m_positions.find(m_snippets[position].id);
        if (entry == m_positions.end())
            m_positions.insert(m_snippets[position].id, position);
        else if (*entry > position)
            *entry = position;
    }
}
