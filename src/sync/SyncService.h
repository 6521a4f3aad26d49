#pragma once

#include "sync/ServerRecordCache.h"
#include "sync/SyncError.h"
#include "sync/SyncImageStaging.h"
#include "sync/SyncOutboxJournal.h"
#include "sync/SyncOutboxMirror.h"
#include "sync/SyncStatus.h"

#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "platform/CloudDatabase.h"
#include "storage/SnippetStoreSyncHook.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

class SnippetStore;
class UserDefaults;

// The larger use count and the later last use of two snippets.
struct SnippetUsage
{
    qint64 useCount = 0;
    std::optional<QDateTime> lastUsedAt;
};

// Carries the library's snippets and groups between the user's machines
// through the cloud database. Every local change waits in a durable outbox
// until a sync cycle has uploaded it; a cycle first pulls what other
// machines saved (by change token), then pushes the outbox, and settles
// conflicts without asking. Only one cycle runs at a time; requests during a
// cycle are folded into one more cycle.
//
// The store reaches it as its sync hook. Lives on the main thread; the image
// files are read and written in the background.
class SyncService final : public QObject, public SnippetStoreSyncHook
{
    Q_OBJECT

public:
    // Stored names: the server's zone and subscription, and the user
    // defaults keys below, keep the spelling existing data was written with.
    static constexpr auto zoneName = "VerbatixZone";
    static constexpr auto subscriptionId = "snippet-changes";
    static constexpr auto serverChangeTokenKey = "iCloudSyncServerChangeToken";
    // Where the outbox's recovery copy was kept before it had a file of its
    // own; read once, to move it there.
    static constexpr auto outboxFallbackKey = "iCloudSyncOutboxFallback";
    static constexpr auto outboxFallbackPreferredKey = "iCloudSyncOutboxFallbackPreferred";
    static constexpr std::chrono::seconds periodicInterval {300};
    // A server that comes back is used within this (and the time to connect).
    static constexpr std::chrono::seconds longestRetryDelay {8};
    // The longest run of fetched records applied in one turn of the event loop.
    static constexpr std::chrono::milliseconds applySlice {20};
    // Cycles in which a change may meet a server record it cannot be
    // settled with before the change is given up.
    static constexpr int settleAttempts = 3;

    struct Collaborators
    {
        SnippetStore &store;
        CloudDatabase &database;
        // The "Enable Sync" setting, read at each request.
        std::function<bool()> isSyncEnabled;
        // Sleeps on a clock that goes on while the computer is suspended;
        // true when the time has passed, false as soon as `owner` is
        // destroyed, so that no periodic loop outlives the service.
        std::function<QCoro::Task<bool>(std::chrono::seconds, const QObject &owner)> sleep;
        // The bytes of a snippet's image file; called off the main thread.
        SyncImageStaging::ImageReader readImage;
        // Whether a snippet's image file exists; called on the main thread.
        std::function<bool(const QUuid &)> imageFileExists;
        UserDefaults *defaults = nullptr; // none: the shared user defaults
        QString journalPath; // empty: the journal in the data folder
        // Tests: the outbox starts empty without reading or writing the
        // journal, no account check starts at creation, and no cycle starts
        // by itself after a change or a failure.
        bool testMode = false;
        // A local change starts a cycle this long after it (none: only the
        // other triggers start one).
        std::optional<std::chrono::milliseconds> changePushDelay {std::chrono::seconds(2)};
        // A failed cycle is tried again after this, then after twice as
        // long each time, up to longestRetryDelay (none: never).
        std::optional<std::chrono::milliseconds> firstRetryDelay {std::chrono::seconds(1)};
        // Acknowledgements reach the journal at the latest this long after.
        std::chrono::milliseconds acknowledgementWriteDelay {250};
        // Brings the outbox journal's written files to the disk, as
        // fdatasync(2) does; called off the main thread.
        BackgroundDiskSync::SyncCall syncToDisk = ::fdatasync;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit SyncService(Collaborators collaborators, QObject *parent = nullptr);
    ~SyncService() override;

    static SyncService &shared();
    // None when this run offers no sync.
    static SyncService *sharedIfAny();
    static void setShared(SyncService *service);

    // --- The cycle ---
    // The service may be destroyed while a cycle waits for the database or
    // the disk; the cycle then ends there without touching it again.
    // Returns at once while sync is off or a cycle runs (which then runs
    // once more); otherwise when the cycle and its re-runs have ended.
    QCoro::Task<> performSync();
    // Replaces a running periodic loop: a cycle every 300 s from now.
    void startPeriodicSync();
    // Off stops the periodic loop; on asks for a full upload of the library,
    // checks the account, runs a cycle and starts the periodic loop.
    QCoro::Task<> handleSyncSettingChanged(bool enabled);

    // --- Account, zone, subscription ---
    // Steps of the cycle, public for tests. Unlike the two calls above they
    // throw ServiceDestroyed when the service goes while they wait.
    QCoro::Task<> checkAccountStatus();
    QCoro::Task<> setupSubscriptions();
    QCoro::Task<> createCustomZoneIfNeeded();

    // --- Outbox (SnippetStoreSyncHook) ---
    bool isApplyingRemote(const QUuid &id) const override { return m_inFlightRemoteApplies.contains(id); }
    void enqueueChange(const QUuid &id) override;
    void enqueueDeletion(const QUuid &id) override;
    std::function<void()> queuedChangesOnDisk() override;
    // Makes the state current and writes it to the journal and the mirror.
    void persistOutbox(const SyncOutboxState &state);
    // Remove the entry only while it still carries that generation. The
    // state changes at once; the write follows within the write delay, at
    // the end of a push phase, with the next enqueue, or with flushOutbox().
    void acknowledgeChange(const QUuid &id, quint64 generation);
    void acknowledgeDeletion(const QUuid &id, quint64 generation);
    // Writes acknowledgements still waiting and brings the mirror up to
    // date; for shutdown.
    void flushOutbox();

    // --- Observed state ---
    const SyncStatus &syncStatus() const { return m_syncStatus; }
    const std::optional<QDateTime> &lastSyncDate() const { return m_lastSyncDate; }
    bool isCloudAvailable() const { return m_isCloudAvailable; }
    const SyncOutboxState &outboxState() const { return m_outboxState; }
    const std::optional<QString> &outboxPersistenceError() const { return m_outboxPersistenceError; }
    bool outboxRequiresFullReconciliation() const { return m_outboxRequiresFullReconciliation; }
    bool pendingResync() const { return m_pendingResync; }
    bool customZoneExists() const { return m_customZoneExists; }
    bool subscriptionsInstalled() const { return m_subscriptionsInstalled; }
    bool isPeriodicSyncRunning() const { return m_periodicLoop != 0; }
    const std::optional<QByteArray> &serverChangeToken() const { return m_serverChangeToken; }
    const ServerRecordCache &serverRecordCache() const { return m_serverRecordCache; }
    ConflictResolutionStrategy conflictResolutionStrategy() const { return m_strategy; }
    void setConflictResolutionStrategy(ConflictResolutionStrategy strategy) { m_strategy = strategy; }

    // --- Conflict rules ---
    static SnippetUsage mergedUsage(const Snippet &first, const Snippet &second);
    static bool snippetContentDiffers(const Snippet &a, const Snippet &b);
    static bool groupContentDiffers(const SnippetGroup &a, const SnippetGroup &b);
    // What the user could see differ, the place in or out of Recently
    // Deleted aside: no use count, no date.
    static bool visibleContentDiffers(const Snippet &a, const Snippet &b);
    // The merge strategy's snippet: local, with the usage of both and, when
    // remote is newer, remote's content, abbreviation and label.
    static Snippet mergedSnippet(const Snippet &local, const Snippet &remote);
    // The deleted snippet that wins over an earlier edit of it: with the
    // edit's text (a machine that deleted it had not seen that edit), the
    // usage of both and, when the text changed, a modification time of now.
    Snippet deletionKeepingText(const Snippet &deleted, const Snippet &live) const;
    // Whether `a` is the later edit of one snippet. Edits made in the same
    // millisecond are ordered by their text, so that every machine settles
    // such a tie the same way.
    static bool isLaterEdit(const Snippet &a, const Snippet &b);
    // Same content, usage and modification time.
    static bool snippetMatches(const Snippet &a, const Snippet &b);

signals:
    void syncStatusChanged();
    void lastSyncDateChanged();
    void outboxStateChanged();
    void outboxPersistenceErrorChanged();

private:
    // Thrown through the awaiting coroutines when the service was destroyed
    // while one of them waited, so that they unwind without resuming on
    // freed members; the entry points catch it.
    struct ServiceDestroyed
    { };
    // Awaits an operation outside the service: the database, the store, the
    // image files or the clock.
    template <typename Result> QCoro::Task<Result> outside(QCoro::Task<Result> operation);
    QCoro::Task<> outside(QFuture<void> operation);

    // Cycle and set-up
    // Steps after the status became syncing; false when the account check
    // ended the cycle early.
    QCoro::Task<bool> runCycle();
    // The pull, then the push unless the pull failed.
    QCoro::Task<std::optional<SyncError>> exchangeChanges();
    QCoro::Task<> periodicLoop(quint64 loop);
    void reconcileFullLibrary();
    // Writes the change tags when they changed (not in tests' mode), on
    // another thread.
    void saveChangeTags();
    // After a cycle: a failure is tried again later, with the wait in the status.
    void scheduleRetryAfter(const SyncStatus &outcome);
    void schedulePushOfChange();
    bool startsCyclesByItself() const { return !m_collaborators.testMode; }
    void setSyncStatus(SyncStatus status);
    void setCloudAvailable(bool available);
    void setServerChangeToken(std::optional<QByteArray> token);

    // Outbox
    // Applies the entry and writes it before returning.
    void enqueue(const SyncOutboxEntry &entry);
    void afterOutboxWrite(const std::optional<QString> &failure);
    // Written entries or states did not reach the disk (errno `error`).
    void onOutboxNotOnDisk(int error);
    void refreshOutboxMirror();
    void scheduleOutboxFlush();
    void loadOutbox();
    void setOutboxState(SyncOutboxState state);
    void setOutboxPersistenceError(std::optional<QString> error);
    void mirrorOutbox(const SyncOutboxState &state, bool preferred);
    // The recovery copy, moved into its file from the user defaults when
    // it is still kept there.
    std::optional<SyncOutboxMirror::Copy> loadOutboxMirror();
    std::optional<SyncOutboxMirror::Copy> outboxMirrorInDefaults() const;
    void acknowledge(const SyncOutboxEntry &entry);

    // Push
    // What one save of a batch uploaded: the item as it was encoded, with
    // the generation read together with it, and the staged image file.
    struct GroupUpload
    {
        SnippetGroup group;
        quint64 generation = 0;
    };
    struct SnippetUpload
    {
        Snippet snippet;
        quint64 generation = 0;
        std::optional<QString> stagedPath;
    };
    QCoro::Task<std::optional<SyncError>> pushLocalChanges();
    QCoro::Task<std::optional<SyncError>> pushGroups(QList<QUuid> ids);
    QCoro::Task<std::optional<SyncError>> pushSnippets(QList<QUuid> ids);
    QCoro::Task<std::optional<SyncError>> settleGroupSave(GroupUpload upload, CloudResult<CloudRecord> saved);
    QCoro::Task<std::optional<SyncError>> settleSnippetSave(SnippetUpload upload, CloudResult<CloudRecord> saved);
    QCoro::Task<std::optional<SyncError>> pushDeletion(const QUuid &id, quint64 generation);
    QCoro::Task<std::optional<SyncError>> resolveGroupConflict(
        const SnippetGroup &local, const CloudRecord &serverRecord, bool *settled);
    QCoro::Task<std::optional<SyncError>> handleSnippetSaveFailure(
        const Snippet &local, SyncError error, bool *settled);

    // Pull
    QCoro::Task<std::optional<SyncError>> fetchRemoteChanges();
    QCoro::Task<std::optional<SyncError>> fetchChanges(std::optional<QByteArray> since);
    // Lets the event loop run between two slices of a fetch's work and
    // starts the next; false when sync was switched off meanwhile.
    QCoro::Task<bool> nextSlice(QElapsedTimer &slice);
    static SyncError switchedOffDuringFetch();
    // `base` is the server's version this machine knew before the fetch.
    QCoro::Task<std::optional<SyncError>> applyFetchedRecord(
        const CloudRecord &record, const std::optional<CloudRecord> &base);
    void applyFetchedSnippet(
        const Snippet &remote, const std::optional<Snippet> &base, const std::optional<Snippet> &losing);
    // The fetched snippets new to this machine so far, added as one change.
    void addDownloadedSnippets();
    void applyFetchedGroup(const SnippetGroup &remote);
    void applyRemoteDeletion(const QUuid &id);
    // After the first fetch of the zone: every local item whose record the
    // zone lacks is queued.
    QCoro::Task<> queueWhatTheServerLacks();
    // On a fetch of the whole zone: a local item that never reached the
    // server and has the remote one's content gives way to it. The group's
    // variant adds the remote group itself.
    void dropLocalTwinOf(const Snippet &remote);
    void dropLocalTwinOf(const SnippetGroup &remote);
    // The live local snippets the zone lacks, by abbreviation: the ones a
    // fetched snippet may be the twin of.
    struct TwinCandidate
    {
        QUuid id;
        QString label;
        QString content;
    };
    using TwinCandidates = QHash<QString, QList<TwinCandidate>>;
    TwinCandidates &twinCandidates();
    // The item's queued change, if any, is not to be sent.
    void forgetChange(const QUuid &id);
    void removeLocalItem(const QUuid &id);

    // Conflicts and mapping
    QCoro::Task<std::optional<SyncError>> resolvePushConflict(
        const Snippet &local, const Snippet &remote, const CloudRecord &serverRecord);
    // Two machines' edits of one snippet, neither deleted, different in
    // content, made from the version this machine last knew of the server.
    QCoro::Task<std::optional<SyncError>> settleConcurrentEdits(
        const Snippet &local, const Snippet &remote, const CloudRecord &serverRecord);
    struct SettledEdits
    {
        Snippet settled;
        // The older edit when both changed one part; the newer one's stands.
        std::optional<Snippet> losing;
        bool localLost = false;
    };
    // Each part to the machine that changed it; without `base` (forgotten,
    // as after a restart) the newer edit wins whole. A losing edit is noted
    // for the status.
    SettledEdits settleEdits(const Snippet &local, const Snippet &remote, const std::optional<Snippet> &base);
    // Keeps the settled snippet and the losing edit in the library.
    void adoptSettledEdits(const Snippet &local, const Snippet &remote, const SettledEdits &edits);
    std::optional<Snippet> decodeKnown(const std::optional<CloudRecord> &record) const;
    // `losing` goes up with the winner, for the other machines to keep.
    QCoro::Task<std::optional<SyncError>> uploadResolvedSnippet(
        Snippet winner, CloudRecord serverRecord, std::optional<Snippet> losing = std::nullopt);
    QCoro::Task<std::optional<SyncError>> uploadResolvedGroup(const SnippetGroup &winner, CloudRecord serverRecord);
    // With saveVersion, the library's state goes into the version history
    // first, but only when the user could see the difference.
    void adoptRemoteSnippet(const Snippet &snippet, bool saveVersion);
    // Takes the other copy's uses into the library's snippet (the larger
    // count, the later use) without a version and without queuing it.
    void adoptMergedUsage(const Snippet &local, const Snippet &remote);
    // An edit that lost to the one this machine holds stays in the version
    // history.
    void keepLosingEdit(const Snippet &losing);
    void noteConflict(const Snippet &settled);
    // The status's word on the conflicts noted since it last spoke.
    QString conflictNotice();
    // An idle status with what the user has yet to hear: the last conflict
    // notice, and a lost connection for the server's announcements.
    SyncStatus idleStatus() const;
    void onNotificationsLostChanged();
    // A change that meets a server record it cannot be settled with: true
    // when it is given up (and the local state kept as a version).
    bool giveUpUnsettledChange(const QUuid &id, const QString &name, const std::optional<Snippet> &local);
    void adoptRemoteGroup(const SnippetGroup &group);
    CloudRecord record(const QUuid &id, const QString &recordType) const;
    void encodeSnippet(const Snippet &snippet, CloudRecord &record, const std::optional<QString> &imageAssetPath) const;
    QCoro::Task<SyncResult<std::optional<Snippet>>> decodeServerSnippet(const CloudRecord &record);
    void scheduleDiscard(std::optional<QString> stagedPath);
    // A record this machine saved: the next upload starts from it, and a
    // fetch that brings it back skips it.
    void rememberSaved(const CloudRecord &stored);
    // Runs one store call with the id marked as a remote apply, so that the
    // store's change hook queues nothing for it; no suspension inside.
    template <typename Call> void guardedWrite(const QUuid &id, Call &&call)
    {
        m_inFlightRemoteApplies.insert(id);
        call();
        m_inFlightRemoteApplies.remove(id);
    }

    UserDefaults &defaults() const;
    QDateTime now() const { return m_collaborators.clock(); }

    Collaborators m_collaborators;
    SyncImageStaging m_staging;
    SyncOutboxJournal m_outboxJournal;
    SyncOutboxMirror m_outboxMirror;
    QString m_changeTagsPath;

    SyncStatus m_syncStatus;
    std::optional<QDateTime> m_lastSyncDate;
    bool m_isCloudAvailable = false;
    std::optional<QString> m_outboxPersistenceError;
    ConflictResolutionStrategy m_strategy = ConflictResolutionStrategy::MostRecent;
    SyncOutboxState m_outboxState;
    bool m_outboxRequiresFullReconciliation = false;
    bool m_pendingResync = false;
    bool m_cycleRunning = false;
    QSet<QUuid> m_inFlightRemoteApplies;
    std::optional<QByteArray> m_serverChangeToken;
    ServerRecordCache m_serverRecordCache;
    // The running periodic loop's number; 0 when none runs.
    quint64 m_periodicLoop = 0;
    quint64 m_lastPeriodicLoop = 0;
    bool m_customZoneExists = false;
    bool m_subscriptionsInstalled = false;
    // Record names and change tags of this machine's own saves: a fetch that
    // brings them back brings nothing new, whatever happened locally since.
    QHash<QString, QString> m_ownUploads;
    // Cycles in which each change could not be settled, and this cycle's
    // word about it for the status.
    QHash<QUuid, int> m_unsettledAttempts;
    std::optional<QString> m_unsettledNotice;
    // Snippets whose edits on two machines met, not yet told in the status.
    QStringList m_conflictTitles;
    // The last conflict notice: it stays in the status until a later cycle
    // moves a change (which the user then sees) or sync is switched off, so
    // that a cycle with nothing to do does not wipe it before it is read.
    QString m_standingNotice;
    // This cycle applied a fetched change or sent one.
    bool m_changesMoved = false;
    // Losing edits that the next upload of their snippet carries.
    QHash<QUuid, Snippet> m_losingEdits;
    // The record names of the fetch under way when it brings the whole
    // zone; empty otherwise.
    QSet<QString> m_wholeZone;
    // Built on the first look for a twin during such a fetch.
    std::optional<TwinCandidates> m_twinCandidates;
    // Fetched snippets new to this machine, not yet in the store.
    QList<Snippet> m_downloadedSnippets;
    QTimer m_changePushTimer;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_nextRetryDelay {0};
    // Acknowledgements not yet in the journal, in order.
    QList<SyncOutboxEntry> m_unwrittenAcknowledgements;
    // The mirror lags behind the journal.
    bool m_outboxMirrorStale = false;
    // The preferred flag as last written.
    bool m_outboxMirrorPreferred = false;
    // Writes the acknowledgements and the mirror at the latest this long after.
    QTimer m_outboxWriteTimer;
    // Writes the change tags, one save after the other. Last, so that it is
    // the first to go and waits for the save under way.
    QThreadPool m_changeTagsWriter;
};

template <typename Result> QCoro::Task<Result> SyncService::outside(QCoro::Task<Result> operation)
{
    const QPointer<SyncService> alive(this);
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(operation);
        if (!alive)
            throw ServiceDestroyed {};
    } else {
        Result result = co_await std::move(operation);
        if (!alive)
            throw ServiceDestroyed {};
        co_return result;
    }
}
