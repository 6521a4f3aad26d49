#include "sync/SyncService.h"

#include "sync/SyncLogging.h"

#include "base/UserDefaults.h"

void SyncService::enqueueChange(const QUuid &id)
{
    enqueue({SyncOutboxEntry::Kind::Change, id, SyncOutboxState::generationAfter(m_outboxState.nextGeneration)});
}

void SyncService::enqueueDeletion(const QUuid &id)
{
    enqueue({SyncOutboxEntry::Kind::Deletion, id, SyncOutboxState::generationAfter(m_outboxState.nextGeneration)});
}

void SyncService::enqueue(const SyncOutboxEntry &entry)
{
    // In place: a copy of a long outbox would cost more than the write.
    entry.applyTo(m_outboxState);
    emit outboxStateChanged();
    // Acknowledgements still waiting go along, in the order they happened.
    QList<SyncOutboxEntry> entries = std::exchange(m_unwrittenAcknowledgements, {});
    entries.append(entry);
    afterOutboxWrite(m_outboxJournal.append(entries, m_outboxState));
    schedulePushOfChange();
}

void SyncService::persistOutbox(const SyncOutboxState &state)
{
    m_unwrittenAcknowledgements.clear();
    const std::optional<QString> failure = m_outboxJournal.save(state);
    setOutboxState(state);
    afterOutboxWrite(failure);
    // Whole saves are rare: the mirror goes along at once.
    if (m_outboxMirrorStale)
        refreshOutboxMirror();
}

// The journal is the copy the next start reads; the mirror in the user
// defaults stands in for it when it cannot be written or read. After a
// failure the mirror is the only current copy and is written at once;
// otherwise it follows the journal within the write delay.
void SyncService::afterOutboxWrite(const std::optional<QString> &failure)
{
    if (!failure) {
        setOutboxPersistenceError(std::nullopt);
        if (m_outboxMirrorPreferred) {
            refreshOutboxMirror();
        } else {
            m_outboxMirrorStale = true;
            scheduleOutboxFlush();
        }
        return;
    }
    mirrorOutboxToDefaults(m_outboxState, true);
    setOutboxPersistenceError(QStringLiteral("Changes for the sync server are queued in the recovery journal because "
                                             "the primary journal could not be saved: ")
        + *failure);
    qCCritical(lcSync).noquote() << QStringLiteral("[Sync] Failed to persist durable outbox: ") + *failure;
}

void SyncService::onOutboxNotOnDisk(int error)
{
    // What was written may be lost with the power: the mirror holds it until
    // the next write saves the whole state.
    m_outboxJournal.distrustLog();
    afterOutboxWrite(SyncOutboxJournal::notOnDisk(error));
}

void SyncService::refreshOutboxMirror()
{
    mirrorOutboxToDefaults(m_outboxState, false);
}

void SyncService::scheduleOutboxFlush()
{
    if (!m_outboxWriteTimer.isActive())
        m_outboxWriteTimer.start(m_collaborators.acknowledgementWriteDelay);
}

void SyncService::acknowledgeChange(const QUuid &id, quint64 generation)
{
    acknowledge({SyncOutboxEntry::Kind::ChangeAcknowledged, id, generation});
}

void SyncService::acknowledgeDeletion(const QUuid &id, quint64 generation)
{
    acknowledge({SyncOutboxEntry::Kind::DeletionAcknowledged, id, generation});
}

void SyncService::acknowledge(const SyncOutboxEntry &entry)
{
    m_unsettledAttempts.remove(entry.id);
    if (!entry.applyTo(m_outboxState))
        return;
    emit outboxStateChanged();
    // A write per acknowledgement would dominate an upload; a lost
    // acknowledgement costs only one repeated upload.
    m_unwrittenAcknowledgements.append(entry);
    scheduleOutboxFlush();
}

void SyncService::flushOutbox()
{
    if (!m_unwrittenAcknowledgements.isEmpty()) {
        const QList<SyncOutboxEntry> entries = std::exchange(m_unwrittenAcknowledgements, {});
        afterOutboxWrite(m_outboxJournal.append(entries, m_outboxState));
    }
    if (m_outboxMirrorStale)
        refreshOutboxMirror();
    m_outboxWriteTimer.stop();
}

void SyncService::setOutboxState(SyncOutboxState state)
{
    if (m_outboxState == state)
        return;
    m_outboxState = std::move(state);
    emit outboxStateChanged();
}

void SyncService::setOutboxPersistenceError(std::optional<QString> error)
{
    if (m_outboxPersistenceError == error)
        return;
    m_outboxPersistenceError = std::move(error);
    emit outboxPersistenceErrorChanged();
}

void SyncService::mirrorOutboxToDefaults(const SyncOutboxState &state, bool preferred)
{
    m_outboxMirrorPreferred = preferred;
    m_outboxMirrorStale = false;
    UserDefaults &store = defaults();
    store.setValue(QLatin1StringView(outboxFallbackKey), state.toJson());
    store.setValue(QLatin1StringView(outboxFallbackPreferredKey), preferred);
    // While the mirror is the only current copy it must reach the disk now.
    if (preferred && !store.sync())
        qCCritical(lcSync).noquote() << QStringLiteral("[Sync] Failed to write the outbox recovery copy to ")
                + store.filePath();
}

std::optional<SyncOutboxState> SyncService::loadOutboxFallback() const
{
    const QVariant stored = defaults().value(QLatin1StringView(outboxFallbackKey));
    if (!stored.isValid())
        return std::nullopt;
    auto decoded = SyncOutboxState::fromJson(stored.toByteArray());
    if (auto *state = std::get_if<SyncOutboxState>(&decoded))
        return std::move(*state);
    return std::nullopt;
}

void SyncService::loadOutbox()
{
    const std::optional<SyncOutboxState> fallback = loadOutboxFallback();
    const bool preferred = defaults().boolValue(QLatin1StringView(outboxFallbackPreferredKey));
    m_outboxMirrorPreferred = preferred;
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
    setOutboxPersistenceError(
        QStringLiteral("The journal of changes for the sync server was corrupt and was preserved at ") + where
        + QStringLiteral(". Verbatix will rebuild pending uploads."));
    mirrorOutboxToDefaults(m_outboxState, true);
    qCCritical(lcSync).noquote() << QStringLiteral("[Sync] Failed to load durable outbox: ") + failure;
}
