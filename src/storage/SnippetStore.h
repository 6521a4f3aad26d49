#pragma once

#include "base/BlockList.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "model/SnippetSelection.h"
#include "model/SnippetVersion.h"
#include "storage/SnippetStoreError.h"
#include "storage/SnippetStoreFiles.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetStoreSyncHook.h"
#include "storage/SnippetTextSearch.h"
#include "storage/UnreadableFile.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SnippetVersionStore;
class UserDefaults;

// Five counts over the live snippets.
struct SnippetUsageStatistics
{
    qint64 totalSnippets = 0;
    qint64 usedSnippets = 0;
    qint64 unusedSnippets = 0;
    qint64 totalExpansions = 0;
    qint64 keystrokesSaved = 0;

    bool operator==(const SnippetUsageStatistics &) const = default;
};

// Whether an abbreviation being edited is already taken.
struct SnippetConflictCheckResult
{
    enum class Kind { ExactMatch, CaseInsensitiveMatch, NoConflict };

    Kind kind = Kind::NoConflict;
    QList<Snippet> snippets;

    // The warning sentence; none without a conflict.
    std::optional<QString> message() const;
};

// Live abbreviations that start another one while the shorter expands as soon
// as it is typed: typing the longer one expands the shorter on the way.
struct SnippetPrefixCheckResult
{
    // Longer abbreviations that the snippet's own immediate one hides.
    QList<Snippet> hidden;
    // Immediate abbreviations that hide the snippet's own.
    QList<Snippet> hiddenBy;

    bool operator==(const SnippetPrefixCheckResult &) const = default;
    // The warning sentences, one per direction; empty without either.
    QStringList messages() const;
};

// Records that the store takes in as one change (an import, a sync apply).
struct SnippetBatch
{
    // Put in the place of a stored record with the same id, else appended
    // in the order given, groups before snippets; the caller has settled the
    // groups' parents. Taken as they are, as a load would take them. The
    // snippets' blocks are freed one by one as their records go in.
    QList<SnippetGroup> groups;
    BlockList<Snippet> snippets;
    // New states of stored snippets, the user's edits: each is stored as
    // updateSnippet stores it, keeping its state before as a version and
    // stamping its modification. One whose id is not stored is dropped.
    QList<Snippet> edits;

    bool isEmpty() const { return groups.isEmpty() && snippets.isEmpty() && edits.isEmpty(); }
};

// The snippet library while the program runs: the snippets and groups, in
// memory on the main thread, loaded from "snippets.json" and "groups.json"
// in the background at creation and written back half a second after the
// last change. A use (count and date) is written with the next change, or a
// minute after it at the latest: an expansion does not rewrite the library.
//
// Operations work before the load has finished; what they change is merged
// with what is loaded (in-memory state wins). After every change the store
// posts "VerbatixSnippetsDidChange" and, while sync is on, queues the id in
// the sync outbox; the start-up load and the starter group post nothing.
//
// A library file that cannot be read at start is set aside by the file layer
// before the store hears of it; the store then goes on like after any load,
// with the file that could be read and the changes made meanwhile, and saves
// as usual, so that no change it shows is left unwritten.
//
// Lives on the main thread; every member is called there.
class SnippetStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    struct Collaborators
    {
        SnippetStoreFiles &files;
        SnippetStoreIndex &index;
        SnippetVersionStore &versions;
        SnippetStoreSyncHook *sync = &SnippetStoreSyncHook::none();
        // The "Enable Sync" setting, read at each change.
        std::function<bool()> isSyncEnabled = [] { return false; };
        // Compiles the regular-expression snippets' patterns ahead of use.
        std::function<void(const QList<Snippet> &)> prewarmRegexCache = [](const QList<Snippet> &) {};
        UserDefaults *defaults = nullptr; // none: the shared user defaults
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
        std::chrono::milliseconds saveDelay {500};
        // How long a use count waits for a change to be saved with before it
        // is written on its own.
        std::chrono::milliseconds usageSaveDelay {std::chrono::minutes(1)};
        // How long one slice of a sliced batch may hold the main thread: well
        // inside a turn that the user, or a caller on the bus, would notice.
        std::chrono::milliseconds batchSliceLength {10};
    };

    // Starts loading the library files at once.
    explicit SnippetStore(Collaborators collaborators, QObject *parent = nullptr);
    // Waits for a running load or save, whose result is then dropped.
    ~SnippetStore() override;

    // The instance the application wires at start.
    static SnippetStore &shared();
    static void setShared(SnippetStore *store);
    // Wires the sync service in once both exist; the service needs the store.
    void setSyncHook(SnippetStoreSyncHook *hook) { m_collaborators.sync = hook; }

    const QList<Snippet> &snippets() const { return m_snippets; }
    const QList<SnippetGroup> &groups() const { return m_groups; }
    bool isLoading() const { return m_isLoading; }
    bool isHydrated() const { return m_isHydrated; }
    // False until the start-up load has ended: the files it has yet to read
    // may not be written over before.
    bool mayWriteFiles() const { return m_isHydrated; }
    // The library files this run's load could not read; kept for the whole
    // run, so that the user is told once.
    const QList<UnreadableFile> &unreadableFiles() const { return m_unreadableFiles; }
    // "snippets.json" could not be read at start, not even in part: the
    // store holds a new library, not the user's.
    bool startedNewLibrary() const
    {
        return std::any_of(m_unreadableFiles.cbegin(), m_unreadableFiles.cend(), [](const UnreadableFile &file) {
            return file.file == LibraryFile::Snippets && file.unreadEntries.isEmpty() && !file.salvaged;
        });
    }
    const std::optional<SnippetStoreError> &lastError() const { return m_lastError; }

    // Ends once the start-up load has ended, successfully or not; for parts
    // that must not answer before the library is loaded.
    QCoro::Task<> hydrationTask();

    // --- Saving ---
    // Asks for a write half a second from now; a new request restarts the wait.
    void scheduleSave();
    // Writes now, in the background; the future ends when the write has.
    QFuture<void> saveNow();
    // Drops the pending save (of a change or a use) without writing; a write
    // already under way finishes. A backup restore calls it first, so that no
    // save of the library it replaces lands after it.
    void cancelPendingSave();
    // Blocks until every load and write already under way has ended: a
    // restore's background step calls it before writing the library's files,
    // which such a write would otherwise overwrite with the replaced library.
    void waitForFileWork();
    // For shutdown: drops the pending save and writes synchronously; nothing
    // before the load has ended or after it failed.
    std::optional<SnippetStoreError> flushNow();
    // What "snippets.json" gets: each snippet in its last state with a valid
    // abbreviation; one that never had one is left out. A deleted snippet is
    // written as it is, under its last valid abbreviation.
    QList<Snippet> persistableSnippets();
    // The same for one snippet: what the library file holds or is about to
    // hold of it, none for one that never had a valid abbreviation.
    std::optional<Snippet> persistableSnippet(const QUuid &id) const;
    // The same for the last write of a run, which no question precedes at
    // logout or on a signal: the log names each snippet left out or written
    // in an older state because its abbreviation is missing.
    QList<Snippet> persistableSnippetsAtExit();
    // Installs a restored library; the restore has written the files.
    void replaceAllSnippets(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups);
    void rebuildCacheSynchronously();

    // --- Change notification ---
    void notifyChanged(const QUuid &id);

    // --- Queries (fresh copies, store order unless said) ---
    QList<Snippet> activeSnippets() const;
    QList<Snippet> search(const QString &query) const;
    QList<Snippet> recentlyUsedSnippets() const;
    QList<Snippet> mostUsedSnippets() const;
    // The same as search and recentlyUsedSnippets without copying a record:
    // for callers that filter and reorder thousands of results per keystroke.
    SnippetSelection searchSelection(const QString &query) const;
    SnippetSelection recentlyUsedSelection() const;
    QList<Snippet> recentlyDeletedSnippets() const;
    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const;
    // The "Date & Time" starter group when this run's load added it.
    const std::optional<QUuid> &starterGroupAddedThisRun() const { return m_starterGroupAddedThisRun; }
    std::optional<Snippet> snippet(const QUuid &id) const;
    std::optional<Snippet> snippet(const SnippetHotkey &hotkey, const std::optional<QUuid> &excluding) const;
    QHash<QString, QList<Snippet>> duplicateAbbreviations() const;
    SnippetUsageStatistics usageStatistics() const;
    // Whether a snippet may expand, and its trigger settings, answered over
    // a group index kept until the groups change.
    bool isActive(const Snippet &snippet) const;
    EffectiveTriggerSettings effectiveTriggerSettings(
        const Snippet &snippet, TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const;
    SnippetConflictCheckResult checkAbbreviationConflict(
        const QString &abbreviation, const std::optional<QUuid> &excluding) const;

    // The snippet as edited against the other live exact abbreviations, each
    // with its own trigger mode and letter case, the defaults filling in.
    SnippetPrefixCheckResult checkImmediatePrefixes(
        const Snippet &snippet, TriggerMode defaultTriggerMode, CaseSensitivity defaultCaseSensitivity) const;

    // --- Snippet operations (an unknown id does nothing) ---
    void addSnippet(Snippet snippet);
    void updateSnippet(Snippet snippet, bool saveVersion, bool preserveModifiedAt);
    void recordUsage(const Snippet &snippet);
    void moveToRecentlyDeleted(const QUuid &id);
    void restoreFromRecentlyDeleted(const QUuid &id);
    void deleteSnippetPermanently(const QUuid &id);
    void deleteSnippetsPermanently(const QList<Snippet> &snippets);
    std::optional<Snippet> duplicateSnippet(const Snippet &snippet);
    void restoreVersion(const QUuid &snippetId, const SnippetVersion &version);
    // Puts a state of the snippet that the library does not hold (another
    // machine's edit that lost) into its version history; the snippet stays.
    void keepVersion(const Snippet &state, const QString &description);

    // --- Groups ---
    void addGroup(SnippetGroup group);
    // Changes many records as one change: one save and one notification,
    // every id queued for sync, and the lookup tables rebuilt once in the
    // background. See SnippetBatch.
    void applyBatch(SnippetBatch batch);
    // The same for a batch too large for one turn of the event loop (an
    // import of hundreds of thousands): its records go in a slice at a time
    // between turns, so that the program keeps answering. Each record shows
    // in snippets() whole as it goes in; the lookup tables, the notification
    // and the save follow the last, and then `applied` runs. Batches given
    // while one goes in follow it in turn; a restored library drops them.
    void applyBatchInSlices(SnippetBatch batch, std::function<void()> applied);
    std::optional<SnippetGroup> group(const QUuid &id) const;
    QList<Snippet> snippetsInGroup(const std::optional<QUuid> &groupId) const;
    std::optional<QUuid> validatedParentId(const SnippetGroup &group) const;
    void updateGroup(SnippetGroup group, bool preserveModifiedAt);
    void deleteGroup(const QUuid &id, bool deleteSnippets);

    // --- After each successful load ---
    void ensureDateTimeGroup();
    void purgeExpiredRecentlyDeleted();

signals:
    void snippetsChanged();
    void groupsChanged();
    void isLoadingChanged();
    void lastErrorChanged();
    void hydrationFinished();
    // A save of the library files has ended, written or failed.
    void filesSaved();

private:
    enum class OutboxAction { Change, Deletion };

    // A batch on its way into the library, and how far it has come.
    struct BatchInProgress
    {
        SnippetBatch batch;
        std::function<void()> applied;
        bool groupsStored = false;
        // The block of the batch's snippets going in, taken from the batch.
        QList<Snippet> block;
        qsizetype nextSnippet = 0; // in the block
        // Where the list's memory starts and its room ends once grown for
        // the batch; none before.
        std::pair<const Snippet *, const Snippet *> room;
        qsizetype nextEdit = 0;
        QList<QUuid> stored;
        QList<QUuid> edited;
    };
    // Stores the batch's records from where it stopped until the deadline
    // passes; true once every record is in.
    bool storeBatchRecords(BatchInProgress &progress, const QDeadlineTimer &deadline);
    // What follows the last record: one rebuild, notification and save.
    void announceBatch(const BatchInProgress &progress);
    void continueSlicedBatches();
    // Works through the sliced batches until the deadline passes; true once
    // none is left.
    bool workOnSlicedBatches(const QDeadlineTimer &deadline);
    // A restored library replaces whatever the batches would have changed.
    void dropSlicedBatches();
    void hydrate();
    void finishHydration(qint64 startingGeneration, LoadedLibrary library);
    void installLoaded(LoadedLibrary &loaded);
    void notifyChanged(const QUuid &id, OutboxAction action);
    // Files a snippet's image and puts it in the list and the index, in the
    // place of a stored record with its id.
    void insertSnippet(Snippet snippet);
    // The same without the index: gives the record it replaced, if any.
    std::optional<Snippet> storeSnippet(Snippet snippet);
    // Stores the new state of a stored snippet, as updateSnippet does,
    // without telling anyone; gives the state before, none for an unknown id.
    std::optional<Snippet> reviseSnippet(Snippet &snippet, bool saveVersion, bool preserveModifiedAt);
    // An image snippet whose bytes are in its file gets the file's name when
    // its record has none, so that its image is never taken for removed.
    void nameImageFile(Snippet &snippet);
    void setLoading(bool loading);
    // Asks for the write of a use, unless a save is due anyway.
    void scheduleUsageSave();
    void setLastError(std::optional<SnippetStoreError> error);
    // The position of the first stored snippet with the id, or -1.
    qsizetype indexOf(const QUuid &id) const;
    // Puts the snippet at the end of the list and into the position index.
    void appendSnippet(Snippet snippet);
    // Renumbers the position index from `first` on, after the list was
    // replaced (0) or lost records there, whose ids the caller has removed.
    void renumberPositions(qsizetype first);
    QDateTime now() const { return m_collaborators.clock(); }
    // A record handed over without its creation or modification date gets
    // the current time: the files cannot hold a missing date.
    template <typename Record> void fillMissingDates(Record &record) const
    {
        if (!record.createdAt.isValid())
            record.createdAt = now();
        if (!record.modifiedAt.isValid())
            record.modifiedAt = now();
    }
    UserDefaults &defaults() const;
    struct GroupIndex
    {
        QHash<QUuid, const SnippetGroup *> byId;
        // Whether no group on the way up from a group is disabled, settled
        // once per group: a search asks it of thousands of snippets.
        QHash<QUuid, bool> isChainEnabled;
    };
    GroupIndex &groupIndex() const;

    Collaborators m_collaborators;
    QList<Snippet> m_snippets;
    // Id to position in m_snippets (the first of a repeated id), so that a
    // look-up by id does not walk a library of hundreds of thousands.
    QHash<QUuid, qsizetype> m_positions;
    // How the index reads the records, which it holds weakly: a store that
    // has gone is read no more.
    std::shared_ptr<const SnippetStoreIndex::RecordLookup> m_recordLookup;
    QList<SnippetGroup> m_groups;
    bool m_isLoading = false;
    std::optional<SnippetStoreError> m_lastError;
    QTimer m_saveTimer;
    QTimer m_usageSaveTimer;
    std::optional<QUuid> m_starterGroupAddedThisRun;
    // A new snippet's write is due at the next turn of the event loop.
    bool m_promptSavePending = false;
    // Loads and saves; a store never goes while one of its file steps runs.
    QThreadPool m_fileWork;
    bool m_isHydrated = false;
    bool m_hydrationFinished = false;
    qint64 m_preHydrationMutationGeneration = 0;
    bool m_needsSaveAfterHydration = false;
    qint64 m_replacementGeneration = 0;
    // The last state with a valid abbreviation that a save took of a snippet,
    // kept apart only while the snippet may have changed since: one that no
    // change has touched since a save took it with a valid abbreviation is
    // its own last state. Saves take their states on the file thread, so
    // that a large library's snapshot does not hold the main thread: the lock
    // guards this and the two fields below.
    QHash<QUuid, Snippet> m_lastPersistableSnippets;
    // The snippets changed or added since a save took the library's states,
    // each with the number of the first snapshot that takes its change.
    QHash<QUuid, qint64> m_changedUntilSnapshot;
    // How many snapshots the saves have taken; on the main thread.
    qint64 m_snapshotsTaken = 0;
    mutable std::mutex m_persistableLock;
    // What the files get of `snippets`, the states of the snapshot numbered
    // `snapshot`, as persistableSnippets says; on any thread.
    QList<Snippet> persistableStates(const QList<Snippet> &snippets, qint64 snapshot);
    // Holding m_persistableLock: the snapshot has taken the snippet's state,
    // which stands for itself from now on if valid and unchanged since.
    // True when its abbreviation is valid.
    bool settleTakenState(const Snippet &snippet, qint64 snapshot);
    // Before a stored snippet changes, and when one is added: the state that
    // a save took of it is kept apart from now on, unless it is not valid.
    void noteChange(const Snippet &before);
    void noteAdded(const QUuid &id);
    // A snippet gone from the library needs no last state.
    void forgetPersistable(const QUuid &id);
    // After a load or a restore, whose states are those of the files.
    void resetPersistable();
    // Holding m_persistableLock.
    std::optional<Snippet> persistableState(const Snippet &snippet) const;
    // Points into m_groups; dropped whenever groupsChanged is emitted.
    mutable std::optional<GroupIndex> m_groupIndex;
    QList<UnreadableFile> m_unreadableFiles;
    // Sliced batches in the order given; the first is going in.
    std::deque<BatchInProgress> m_slicedBatches;
    // Saves asked for while a sliced batch goes in: a save then would share
    // the list that the next slice changes, and copying a large library
    // costs the main thread more than a slice. They end with the save that
    // follows the last batch.
    QList<std::shared_ptr<QPromise<void>>> m_savesAfterBatches;
    // Keeps the library's texts folded between searches.
    mutable SnippetTextSearch m_textSearch;
};
