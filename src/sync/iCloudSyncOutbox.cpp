#include "sync/iCloudSyncService.h"

#include "sync/SyncLogging.h"

#include "base/UserDefaults.h"

void iCloudSyncService::enqueueChange(const QUuid &id)
{
    enqueue(&SyncOutboxState::changes, &SyncOutboxState::deletions, id);
}

void iCloudSyncService::enqueueDeletion(const QUuid &id)
{
    enqueue(&SyncOutboxState::deletions, &SyncOutboxState::changes, id);
}

void iCloudSyncService::enqueue(OutboxMap into, OutboxMap outOf, const QUuid &id)
{
    SyncOutboxState state = m_outboxState;
    state.nextGeneration = SyncOutboxState::generationAfter(state.nextGeneration);
    (state.*into).insert(id, state.nextGeneration);
    (state.*outOf).remove(id);
    persistOutbox(state);
}

void iCloudSyncService::persistOutbox(const SyncOutboxState &state)
{
    m_outboxWriteTimer.stop();
    m_outboxWritePending = false;
    const std::optional<QString> failure = m_outboxJournal.save(state);
    mirrorOutboxToDefaults(state, failure.has_value());
    setOutboxState(state);
    if (!failure) {
        setOutboxPersistenceError(std::nullopt);
        return;
    }
    setOutboxPersistenceError(
        QStringLiteral(
            "iCloud changes are queued in the recovery journal because the primary journal could not be saved: ")
        + *failure);
    qCCritical(lcSync).noquote() << QStringLiteral("[iCloudSync] Failed to persist durable outbox: ") + *failure;
}

void iCloudSyncService::acknowledgeChange(const QUuid &id, quint64 generation)
{
    acknowledge(&SyncOutboxState::changes, id, generation);
}

void iCloudSyncService::acknowledgeDeletion(const QUuid &id, quint64 generation)
{
    acknowledge(&SyncOutboxState::deletions, id, generation);
}

void iCloudSyncService::acknowledge(OutboxMap map, const QUuid &id, quint64 generation)
{
    const auto found = (m_outboxState.*map).constFind(id);
    if (found == (m_outboxState.*map).cend() || *found != generation)
        return;
    SyncOutboxState state = m_outboxState;
    (state.*map).remove(id);
    setOutboxState(std::move(state));
    // Writing the whole journal per acknowledgement would dominate an
    // upload; a lost acknowledgement costs only one repeated upload.
    m_outboxWritePending = true;
    if (!m_outboxWriteTimer.isActive())
        m_outboxWriteTimer.start(m_collaborators.acknowledgementWriteDelay);
}

void iCloudSyncService::flushOutbox()
{
    if (m_outboxWritePending)
        persistOutbox(m_outboxState);
}

void iCloudSyncService::setOutboxState(SyncOutboxState state)
{
    if (m_outboxState == state)
        return;
    m_outboxState = std::move(state);
    emit outboxStateChanged();
}

void iCloudSyncService::setOutboxPersistenceError(std::optional<QString> error)
{
    if (m_outboxPersistenceError == error)
        return;
    m_outboxPersistenceError = std::move(error);
    emit outboxPersistenceErrorChanged();
}

void iCloudSyncService::mirrorOutboxToDefaults(const SyncOutboxState &state, bool preferred)
{
    UserDefaults &store = defaults();
    store.setValue(QLatin1StringView(outboxFallbackKey), state.toJson());
    store.setValue(QLatin1StringView(outboxFallbackPreferredKey), preferred);
    // While the mirror is the only current copy it must reach the disk now.
    if (preferred && !store.sync())
        qCCritical(lcSync).noquote() << QStringLiteral("[iCloudSync] Failed to write the outbox recovery copy to ")
                + store.filePath();
}

std::optional<SyncOutboxState> iCloudSyncService::loadOutboxFallback() const
{
    const QVariant stored = defaults().value(QLatin1StringView(outboxFallbackKey));
    if (!stored.isValid())
        return std::nullopt;
    auto decoded = SyncOutboxState::fromJson(stored.toByteArray());
    if (auto *state = std::get_if<SyncOutboxState>(&decoded))
        return std::move(*state);
    return std::nullopt;
}

void iCloudSyncService::loadOutbox()
{
    const std::optional<SyncOutboxState> fallback = loadOutboxFallback();
    const bool preferred = defaults().boolValue(QLatin1StringView(outboxFallbackPreferredKey));
    if (preferred && fallback) {
        setOutboxState(*fallback);
        return;
    }
    if (!m_outboxJournal.exists()) {
        if (fallback)
            setOutboxState(*fallback);
        return;
    }
    auto loaded = m_outboxJournal.load();
    if (auto *state = std::get_if<SyncOutboxState>(&loaded)) {
        setOutboxState(*state);
        mirrorOutboxToDefaults(m_outboxState, false);
        return;
    }
    const QString failure = std::get<QString>(loaded);
    const auto moved = m_outboxJournal.quarantineCorruptFile();
    const std::optional<QString> *recoveryPath = std::get_if<std::optional<QString>>(&moved);
    if (fallback) {
        setOutboxState(*fallback);
    } else {
        setOutboxState({});
        m_outboxRequiresFullReconciliation = true;
    }
    const QString where
        = recoveryPath && recoveryPath->has_value() ? **recoveryPath : QStringLiteral("an unavailable recovery path");
    setOutboxPersistenceError(QStringLiteral("The iCloud change journal was corrupt and was preserved at ") + where
        + QStringLiteral(". Verbatix will rebuild pending uploads."));
    mirrorOutboxToDefaults(m_outboxState, true);
    qCCritical(lcSync).noquote() << QStringLiteral("[iCloudSync] Failed to load durable outbox: ") + failure;
}
