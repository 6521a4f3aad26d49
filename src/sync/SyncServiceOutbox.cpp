#include "sync/SyncService.h"

#include "sync/SyncLogging.h"

#include "base/UserDefaults.h"

#include <QtConcurrent/QtConcurrentRun>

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

std::function<void()> SyncService::queuedChangesOnDisk()
{
    // The mirror may be the only current copy of an entry.
    return [journal = m_outboxJournal.barrier(), mirror = m_outboxMirror.barrier()] {
        journal();
        mirror();
    };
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

// The journal is the copy the next start reads; the mirror stands in for it
// when it cannot be written or read. After a failure the mirror is the only
// current copy and is written at once; otherwise it follows the journal
// within the write delay.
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
    mirrorOutbox(m_outboxState, true);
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
    mirrorOutbox(m_outboxState, false);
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

void SyncService::mirrorOutbox(const SyncOutboxState &state, bool preferred)
{
    m_outboxMirrorPreferred = preferred;
    m_outboxMirrorStale = false;
    // The library's writes wait for it, as for the journal.
    m_outboxMirror.write({state, preferred});
}

std::optional<SyncOutboxMirror::Copy> SyncService::loadOutboxMirror()
{
    std::optional<SyncOutboxMirror::Copy> copy = m_outboxMirror.load();
    UserDefaults &store = defaults();
    if (!store.contains(QLatin1StringView(outboxFallbackKey)))
        return copy;
    // An earlier version kept the copy in the user defaults. One in the file
    // is newer, and is written again so that it surely is on the disk; an
    // unreadable one in the defaults is left where it is.
    if (!copy)
        copy = outboxMirrorInDefaults();
    if (!copy)
        return std::nullopt;
    m_outboxMirror.write(*copy);
    // Every write of the user defaults rewrites their whole file: the copy
    // leaves it, but only once it is on the disk in its own.
    QtConcurrent::run(m_outboxMirror.barrier()).then(this, [this] {
        defaults().remove(QLatin1StringView(outboxFallbackKey));
        defaults().remove(QLatin1StringView(outboxFallbackPreferredKey));
    });
    return copy;
}

std::optional<SyncOutboxMirror::Copy> SyncService::outboxMirrorInDefaults() const
{
    const UserDefaults &store = defaults();
    auto decoded = SyncOutboxState::fromJson(store.value(QLatin1StringView(outboxFallbackKey)).toByteArray());
    auto *state = std::get_if<SyncOutboxState>(&decoded);
    if (!state)
        return std::nullopt;
    return SyncOutboxMirror::Copy {std::move(*state), store.boolValue(QLatin1StringView(outboxFallbackPreferredKey))};
}

void SyncService::loadOutbox()
{
    const std::optional<SyncOutboxMirror::Copy> mirror = loadOutboxMirror();
    m_outboxMirrorPreferred = mirror && mirror->preferred;
    if (m_outboxMirrorPreferred) {
        setOutboxState(mirror->state);
        return;
    }
    if (!m_outboxJournal.exists()) {
        if (mirror)
            setOutboxState(mirror->state);
        return;
    }
    auto loaded = m_outboxJournal.load();
    if (auto *state = std::get_if<SyncOutboxState>(&loaded)) {
        setOutboxState(*state);
        mirrorOutbox(m_outboxState, false);
        return;
    }
    const QString failure = std::get<QString>(loaded);
    const auto moved = m_outboxJournal.quarantineCorruptFile();
    const std::optional<QString> *recoveryPath = std::get_if<std::optional<QString>>(&moved);
    if (mirror) {
        setOutboxState(mirror->state);
    } else {
        setOutboxState({});
        m_outboxRequiresFullReconciliation = true;
    }
    const QString where
        = recoveryPath && recoveryPath->has_value() ? **recoveryPath : QStringLiteral("an unavailable recovery path");
    setOutboxPersistenceError(
        QStringLiteral("The journal of changes for the sync server was corrupt and was preserved at ") + where
        + QStringLiteral(". Verbatix will rebuild pending uploads."));
    mirrorOutbox(m_outboxState, true);
    qCCritical(lcSync).noquote() << QStringLiteral("[Sync] Failed to load durable outbox: ") + failure;
}
