// Loading the stored history when the service is created: from the sealed
// file, a plaintext file of an older version, or the oldest store, the user
// defaults. What was recorded meanwhile stays on top of what was loaded.

#include "clipboard/ClipboardHistoryService.h"

#include "base/Json.h"
#include "base/UserDefaults.h"
#include "clipboard/ClipboardHistoryFile.h"
#include "clipboard/ClipboardHistoryLogging.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

struct ClipboardHistoryService::StoredHistory
{
    ClipboardHistoryFile::Stored stored;
};

QFuture<ClipboardHistoryFile::Stored> ClipboardHistoryService::readStoredFile()
{
    ClipboardHistoryCipher *cipher = &m_collaborators.cipher;
    ClipboardHistoryPersistenceWriter *writer = &m_collaborators.writer;
    const QString path = *m_collaborators.historyFile;
    return QtConcurrent::run(&m_background, [path, cipher, writer] {
        ClipboardHistoryFile::Stored stored = ClipboardHistoryFile::load(path, fileSizeLimitBytes, *cipher);
        const ClipboardHistoryFile::Opened &opened = stored.opened;
        if (stored.state == ClipboardHistoryFile::Stored::State::opened && opened.fromItemFiles)
            writer->adoptStored(opened.items);
        if (opened.missingItems > 0)
            qCWarning(lcClipboardHistory) << "Clipboard history: the files of" << opened.missingItems
                                          << "stored items are gone; the other items are loaded";
        return stored;
    });
}

QCoro::Task<> ClipboardHistoryService::hydrate()
{
    const QPointer<ClipboardHistoryService> self(this);
    QFuture<ClipboardHistoryFile::Stored> load = readStoredFile();
    ClipboardHistoryFile::Stored stored = co_await load;
    if (!self)
        co_return;
    if (stored.state == ClipboardHistoryFile::Stored::State::noFile) {
        co_await migrateLegacyHistory();
        co_return;
    }
    // Named first: GCC 12 destroys a braced temporary argument of a
    // coroutine twice.
    StoredHistory found {std::move(stored)};
    co_await finishStoredLoad(std::move(found));
}

QCoro::Task<> ClipboardHistoryService::finishStoredLoad(StoredHistory found)
{
    using State = ClipboardHistoryFile::Stored::State;
    const QPointer<ClipboardHistoryService> self(this);
    ClipboardHistoryFile::Stored &stored = found.stored;
    switch (stored.state) {
    case State::noFile:
        break;
    case State::oversized: {
        const QString message = stored.movedTo
            ? QStringLiteral("Clipboard history exceeded 64 MB and was preserved at %1.").arg(*stored.movedTo)
            : QStringLiteral("Clipboard history exceeded 64 MB and could not be moved to a recovery file.");
        setPersistenceErrorMessage(message);
        qCCritical(lcClipboardHistory).noquote() << message;
        m_writesHeld = !stored.movedTo;
        const Merged merged = finishHydration({});
        if (stored.movedTo && merged.saveWasPending)
            (void)co_await writeInBackground(merged.history, merged.generation);
        co_return;
    }
    case State::unreadable:
    case State::keyringUnavailable: {
        // A file that cannot be opened now may open later (another key, an
        // unlocked keyring): it is set aside or left alone, never replaced.
        if (stored.movedTo) {
            setPersistenceErrorMessage(
                QStringLiteral("Clipboard history could not be decoded and was preserved at %1.").arg(*stored.movedTo));
        } else if (stored.keyringLocked) {
            setPersistenceErrorMessage(
                QStringLiteral("Clipboard history is kept in memory until the keyring is unlocked."));
            m_writesHeld = true;
            m_loadWaitsForUnlock = true;
        } else {
            setPersistenceErrorMessage(QStringLiteral(
                "Clipboard history could not be decoded. The original file was left in place for recovery."));
            m_writesHeld = true;
        }
        qCCritical(lcClipboardHistory).noquote()
            << "Clipboard history could not be loaded:" << stored.detail
            << (stored.movedTo ? QStringLiteral("— set aside as ") + *stored.movedTo
                               : QStringLiteral("— left in place"));
        const Merged merged = finishHydration({});
        if (!m_writesHeld && merged.saveWasPending)
            (void)co_await writeInBackground(merged.history, merged.generation);
        co_return;
    }
    case State::opened:
        break;
    }
    const bool wasPlaintext = stored.opened.wasPlaintext;
    const Merged merged = finishHydration(std::move(stored.opened.items));
    if (!wasPlaintext && !merged.saveWasPending)
        co_return;
    const std::optional<ClipboardHistoryWriteFailure> failure
        = co_await writeInBackground(merged.history, merged.generation);
    if (self)
        reportWrite(failure,
            QStringLiteral("Clipboard history was loaded, but its encrypted migration could not be saved."),
            "Failed to encrypt migrated clipboard history:");
}

QCoro::Task<> ClipboardHistoryService::migrateLegacyHistory()
{
    const QPointer<ClipboardHistoryService> self(this);
    UserDefaults &defaults = m_collaborators.defaults;
    const QString key = QString::fromLatin1(legacyUserDefaultsKey);
    const QVariant value = defaults.value(key);
    if (value.typeId() != QMetaType::QByteArray) {
        finishHydration({});
        co_return;
    }
    QList<ClipboardHistoryItem> legacy;
    try {
        legacy = ClipboardHistoryPayload::decode(value.toByteArray());
    } catch (const JsonDecodeError &) {
        setPersistenceErrorMessage(
            QStringLiteral("Legacy clipboard history could not be decoded and was removed from preferences."));
        defaults.remove(key);
        finishHydration({});
        co_return;
    }
    const Merged merged = finishHydration(std::move(legacy));
    defaults.remove(key);
    const std::optional<ClipboardHistoryWriteFailure> failure
        = co_await writeInBackground(merged.history, merged.generation);
    if (self)
        reportWrite(failure, QStringLiteral("Legacy clipboard history was loaded, but could not be saved to disk."),
            "Failed to persist migrated clipboard history:");
}

void ClipboardHistoryService::mergeUnderCurrent(QList<ClipboardHistoryItem> loaded)
{
    if (m_didClearBeforeHydration)
        return;
    loaded.removeIf(
        [](const ClipboardHistoryItem &item) { return item.content.toUtf8().size() > recordingLimitBytes; });
    QList<ClipboardHistoryItem> history = m_history;
    QSet<QString> contents;
    for (const ClipboardHistoryItem &item : history)
        contents.insert(m_search.canonicalContent(item));
    for (const ClipboardHistoryItem &item : loaded) {
        const QString &canonical = m_search.canonicalContent(item);
        if (contents.contains(canonical))
            continue;
        contents.insert(canonical);
        history.append(item);
    }
    if (history.size() > m_maxItems)
        history.resize(m_maxItems);
    setHistory(std::move(history));
}

QCoro::Task<> ClipboardHistoryService::loadAfterUnlock()
{
    using State = ClipboardHistoryFile::Stored::State;
    const QPointer<ClipboardHistoryService> self(this);
    // One load at a time; one that finds the keyring locked again waits.
    m_loadWaitsForUnlock = false;
    QFuture<ClipboardHistoryFile::Stored> load = readStoredFile();
    ClipboardHistoryFile::Stored stored = co_await load;
    if (!self)
        co_return;
    if (stored.state == State::keyringUnavailable) {
        m_loadWaitsForUnlock = true;
        co_return;
    }
    if (stored.state == State::opened) {
        mergeUnderCurrent(std::move(stored.opened.items));
    } else if (stored.state != State::noFile) {
        qCCritical(lcClipboardHistory).noquote() << "Clipboard history could not be loaded:" << stored.detail;
        // A file still under its name that could not be read is never
        // replaced.
        if (!stored.movedTo) {
            setPersistenceErrorMessage(QStringLiteral(
                "Clipboard history could not be decoded. The original file was left in place for recovery."));
            co_return;
        }
    }
    m_writesHeld = false;
    m_didClearBeforeHydration = false;
    setPersistenceErrorMessage(std::nullopt);
    // Stores the merged history, or what was cleared meanwhile.
    scheduleSave();
}

ClipboardHistoryService::Merged ClipboardHistoryService::finishHydration(QList<ClipboardHistoryItem> loaded)
{
    mergeUnderCurrent(std::move(loaded));
    m_isHydrated = true;
    const bool saveWasPending = std::exchange(m_needsSaveAfterHydration, false);
    ++m_saveGeneration;
    emit hydrationFinished();
    return {m_history, m_saveGeneration, saveWasPending};
}
