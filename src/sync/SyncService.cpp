#include "sync/SyncService.h"

#include "sync/SyncChangeTags.h"
#include "sync/SyncLogging.h"

#include "base/DataFolder.h"
#include "base/UserDefaults.h"
#include "storage/SnippetStore.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

namespace {

SyncService *sharedService = nullptr;

QString defaultJournalPath()
{
    return DataFolder::path() + u'/' + QLatin1StringView(SyncOutboxJournal::fileName);
}

} // namespace

SyncService::SyncService(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_staging(m_collaborators.readImage)
    , m_outboxJournal(m_collaborators.journalPath.isEmpty() ? defaultJournalPath() : m_collaborators.journalPath,
          m_collaborators.syncToDisk)
    // Beside the user defaults, out of the journal's folder: a folder that
    // cannot be written keeps neither.
    , m_outboxMirror(QFileInfo(defaults().filePath()).dir().filePath(QLatin1StringView(SyncOutboxMirror::fileName)))
{
    m_outboxJournal.setDiskFailureCall([this](int error) {
        QMetaObject::invokeMethod(
            this, [this, error] { onOutboxNotOnDisk(error); }, Qt::QueuedConnection);
    });
    m_changeTagsWriter.setMaxThreadCount(1);
    m_outboxWriteTimer.setSingleShot(true);
    connect(&m_outboxWriteTimer, &QTimer::timeout, this, &SyncService::flushOutbox);
    for (QTimer *trigger : {&m_changePushTimer, &m_retryTimer}) {
        trigger->setSingleShot(true);
        connect(trigger, &QTimer::timeout, this, [this] { performSync(); });
    }
    m_nextRetryDelay = m_collaborators.firstRetryDelay.value_or(std::chrono::milliseconds(0));
    // From the event loop: the database tells it from inside a request's end.
    connect(&m_collaborators.database, &CloudDatabase::notificationsLostChanged, this,
        &SyncService::onNotificationsLostChanged, Qt::QueuedConnection);
    const QString journalPath
        = m_collaborators.journalPath.isEmpty() ? defaultJournalPath() : m_collaborators.journalPath;
    m_changeTagsPath = QFileInfo(journalPath).dir().filePath(QLatin1StringView(SyncChangeTags::fileName));
    if (!m_collaborators.testMode) {
        loadOutbox();
        SyncChangeTags::Known known = SyncChangeTags::load(m_changeTagsPath);
        m_serverRecordCache.tags = std::move(known.tags);
        m_ownUploads = std::move(known.ownUploads);
    }
    const QVariant storedToken = defaults().value(QLatin1StringView(serverChangeTokenKey));
    const QByteArray token = storedToken.typeId() == QMetaType::QByteArray ? storedToken.toByteArray() : QByteArray();
    setServerChangeToken(token.isEmpty() ? std::nullopt : std::optional(token));
    // Only a user who switched sync on causes requests to the database.
    if (!m_collaborators.testMode && m_collaborators.isSyncEnabled()) {
        [](SyncService *self) -> QCoro::Task<> {
            try {
                co_await self->checkAccountStatus();
                co_await self->setupSubscriptions();
            } catch (const ServiceDestroyed &) {
                // Nothing of the service is left to set up.
            }
        }(this);
    }
}

SyncService::~SyncService()
{
    flushOutbox();
    if (sharedService == this)
        sharedService = nullptr;
}

SyncService &SyncService::shared()
{
    Q_ASSERT_X(sharedService, "SyncService::shared", "wired at start");
    return *sharedService;
}

SyncService *SyncService::sharedIfAny()
{
    return sharedService;
}

void SyncService::setShared(SyncService *service)
{
    sharedService = service;
}

QCoro::Task<> SyncService::outside(QFuture<void> operation)
{
    const QPointer<SyncService> alive(this);
    co_await operation;
    if (!alive)
        throw ServiceDestroyed {};
}

UserDefaults &SyncService::defaults() const
{
    return m_collaborators.defaults ? *m_collaborators.defaults : UserDefaults::shared();
}

QCoro::Task<> SyncService::performSync()
{
    if (!m_collaborators.isSyncEnabled()) {
        setSyncStatus(SyncStatus::disabled());
        co_return;
    }
    // A cycle switched off and on again is still running although its
    // status no longer says so; it must not get a twin.
    if (m_syncStatus.kind == SyncStatus::Kind::Syncing || m_cycleRunning) {
        m_pendingResync = true;
        co_return;
    }
    m_cycleRunning = true;
    m_retryTimer.stop();
    setSyncStatus(SyncStatus::syncing());
    bool reachedEnd = false;
    try {
        reachedEnd = co_await runCycle();
    } catch (const ServiceDestroyed &) {
        co_return;
    }
    m_cycleRunning = false;
    scheduleRetryAfter(m_syncStatus);
    if (reachedEnd && m_pendingResync) {
        m_pendingResync = false;
        co_await performSync();
    }
}

QCoro::Task<bool> SyncService::runCycle()
{
    if (!m_isCloudAvailable) {
        co_await checkAccountStatus();
        if (!m_isCloudAvailable) {
            // An account state nobody knows must not leave the cycle running.
            if (m_syncStatus.kind == SyncStatus::Kind::Syncing)
                setSyncStatus(SyncStatus::disabled());
            co_return false;
        }
        setSyncStatus(SyncStatus::syncing());
    }
    if (!m_subscriptionsInstalled)
        co_await setupSubscriptions();
    if (!m_customZoneExists)
        co_await createCustomZoneIfNeeded();
    // An unloaded library would miss the reconciliation, and fetched items
    // would be added beside the ones still loading instead of meeting them.
    co_await outside(m_collaborators.store.hydrationTask());
    if (m_outboxRequiresFullReconciliation)
        reconcileFullLibrary();
    m_unsettledNotice.reset();
    m_changesMoved = false;
    std::optional<SyncError> failure = co_await exchangeChanges();
    if (failure && failure->hasCloudCode(CloudDatabaseError::ZoneNotFound)) {
        // The server lost the zone while this machine ran (emptied, its row
        // deleted, another database behind the same settings): it is made
        // again, and its new history makes the fetch queue the whole library.
        m_customZoneExists = false;
        co_await createCustomZoneIfNeeded();
        if (m_customZoneExists)
            failure = co_await exchangeChanges();
    }
    flushOutbox();
    saveChangeTags();
    // Switched off while the cycle ran: it ended at the next step, and says
    // nothing of its own.
    if (!m_collaborators.isSyncEnabled()) {
        m_inFlightRemoteApplies.clear();
        setSyncStatus(SyncStatus::disabled());
        co_return true;
    }
    if (!failure && m_unsettledNotice)
        failure = SyncError {*m_unsettledNotice, {}};
    if (failure) {
        m_inFlightRemoteApplies.clear();
        setSyncStatus(SyncStatus::error(failure->description));
    } else {
        m_lastSyncDate = now();
        emit lastSyncDateChanged();
        if (const QString notice = conflictNotice(); !notice.isEmpty())
            m_standingNotice = notice;
        else if (m_changesMoved)
            m_standingNotice.clear();
        setSyncStatus(idleStatus());
    }
    co_return true;
}

QCoro::Task<std::optional<SyncError>> SyncService::exchangeChanges()
{
    std::optional<SyncError> failure = co_await fetchRemoteChanges();
    if (!failure)
        failure = co_await pushLocalChanges();
    co_return failure;
}

void SyncService::saveChangeTags()
{
    if (m_collaborators.testMode || !m_serverRecordCache.tagsChanged)
        return;
    m_serverRecordCache.tagsChanged = false;
    // A large library's tags take longer to write than a turn of the event
    // loop. Every save of this machine changes a tag, so the own saves are
    // written with them; one that a fetch brought back meanwhile may linger
    // in the file, where it only marks that version as known.
    m_changeTagsWriter.start([this, path = m_changeTagsPath,
                                 known = SyncChangeTags::Known {m_serverRecordCache.tags, m_ownUploads}] {
        if (SyncChangeTags::save(path, known))
            return;
        // A failed write only costs conflicts after a restart, settled as
        // usual; the next cycle tries again.
        qCWarning(lcSync).noquote() << QStringLiteral("[Sync] The change tags could not be written to %1.").arg(path);
        QMetaObject::invokeMethod(
            this, [this] { m_serverRecordCache.tagsChanged = true; }, Qt::QueuedConnection);
    });
}

void SyncService::reconcileFullLibrary()
{
    SyncOutboxState state = m_outboxState;
    auto enqueue = [&state](const QUuid &id) {
        state.nextGeneration = SyncOutboxState::generationAfter(state.nextGeneration);
        state.changes.insert(id, state.nextGeneration);
        state.deletions.remove(id);
    };
    for (const Snippet &snippet : m_collaborators.store.snippets())
        enqueue(snippet.id);
    for (const SnippetGroup &group : m_collaborators.store.groups())
        enqueue(group.id);
    persistOutbox(state);
    m_outboxRequiresFullReconciliation = false;
}

void SyncService::startPeriodicSync()
{
    m_periodicLoop = ++m_lastPeriodicLoop;
    periodicLoop(m_periodicLoop);
}

QCoro::Task<> SyncService::periodicLoop(quint64 loop)
{
    QPointer guard(this);
    while (m_periodicLoop == loop) {
        const bool slept = co_await m_collaborators.sleep(periodicInterval, *this);
        if (!slept || !guard || m_periodicLoop != loop)
            co_return;
        co_await performSync();
        if (!guard)
            co_return;
    }
}

QCoro::Task<> SyncService::handleSyncSettingChanged(bool enabled)
{
    if (!enabled) {
        m_periodicLoop = 0;
        m_standingNotice.clear();
        setSyncStatus(SyncStatus::disabled());
        co_return;
    }
    // "Disabled" would say that no server is set up while the settings are
    // still being read.
    setSyncStatus(SyncStatus::idle());
    try {
        // While sync was off the store queued nothing, so everything is queued
        // again; at once, so that a quit before the first cycle loses nothing.
        co_await outside(m_collaborators.store.hydrationTask());
        reconcileFullLibrary();
        co_await checkAccountStatus();
    } catch (const ServiceDestroyed &) {
        co_return;
    }
    if (!m_isCloudAvailable) {
        // A server that cannot be reached (or refuses) is asked again, as
        // after any failed cycle; an account that is not set up is not.
        if (m_syncStatus.kind == SyncStatus::Kind::Error) {
            scheduleRetryAfter(m_syncStatus);
            startPeriodicSync();
        }
        co_return;
    }
    QPointer guard(this);
    co_await performSync();
    if (guard)
        startPeriodicSync();
}

QCoro::Task<> SyncService::checkAccountStatus()
{
    const CloudResult<CloudAccountStatus> answer = co_await outside(m_collaborators.database.accountStatus());
    if (const auto *error = std::get_if<CloudDatabaseError>(&answer)) {
        setCloudAvailable(false);
        setSyncStatus(SyncStatus::error(error->message));
        co_return;
    }
    switch (std::get<CloudAccountStatus>(answer)) {
    case CloudAccountStatus::Available:
        setCloudAvailable(true);
        co_await createCustomZoneIfNeeded();
        co_return;
    case CloudAccountStatus::CouldNotDetermine:
    case CloudAccountStatus::Restricted:
    case CloudAccountStatus::NoAccount:
    case CloudAccountStatus::TemporarilyUnavailable:
        setCloudAvailable(false);
        setSyncStatus(SyncStatus::disabled());
        co_return;
    }
    setCloudAvailable(false);
}

QCoro::Task<> SyncService::setupSubscriptions()
{
    if (!m_isCloudAvailable || m_subscriptionsInstalled)
        co_return;
    const std::optional<CloudDatabaseError> error
        = co_await outside(m_collaborators.database.saveSubscription(QLatin1StringView(subscriptionId)));
    if (!error || error->code == CloudDatabaseError::ServerRecordChanged) {
        m_subscriptionsInstalled = true;
        co_return;
    }
    qCCritical(lcSync).noquote() << QStringLiteral("[Sync] setupSubscriptions failed (will retry): ") + error->message;
}

QCoro::Task<> SyncService::createCustomZoneIfNeeded()
{
    if (m_customZoneExists)
        co_return;
    const std::optional<CloudDatabaseError> error
        = co_await outside(m_collaborators.database.saveZone(QLatin1StringView(zoneName)));
    if (!error || error->code == CloudDatabaseError::ServerRecordChanged) {
        m_customZoneExists = true;
        co_return;
    }
    qCCritical(lcSync).noquote() << QStringLiteral("[Sync] createCustomZoneIfNeeded failed (will retry): ")
            + error->message;
}

SyncStatus SyncService::idleStatus() const
{
    QStringList notices;
    if (!m_standingNotice.isEmpty())
        notices << m_standingNotice;
    if (m_collaborators.database.notificationsLost())
        notices << QStringLiteral("Changes from other machines may arrive late: the sync server's announcements "
                                  "cannot be received; reconnecting.");
    return SyncStatus::idle(notices.join(u' '));
}

void SyncService::onNotificationsLostChanged()
{
    if (!m_collaborators.isSyncEnabled())
        return;
    if (m_syncStatus.kind == SyncStatus::Kind::Idle)
        setSyncStatus(idleStatus());
    // A cycle finds out whether the server itself is gone: its failure is
    // shown and tried again by itself. The return is announced by the
    // database as a change.
    if (m_collaborators.database.notificationsLost() && startsCyclesByItself())
        performSync();
}

void SyncService::setSyncStatus(SyncStatus status)
{
    if (m_syncStatus == status)
        return;
    m_syncStatus = std::move(status);
    emit syncStatusChanged();
}

void SyncService::setCloudAvailable(bool available)
{
    m_isCloudAvailable = available;
}

void SyncService::setServerChangeToken(std::optional<QByteArray> token)
{
    // An idle cycle brings the same token back: it writes nothing.
    if (m_serverChangeToken == token)
        return;
    m_serverChangeToken = std::move(token);
    if (m_serverChangeToken)
        defaults().setValue(QLatin1StringView(serverChangeTokenKey), *m_serverChangeToken);
    else
        defaults().remove(QLatin1StringView(serverChangeTokenKey));
}
