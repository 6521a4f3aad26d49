// Writing the history: the debounced save after each change and the flush at
// quit, all through the one writer that lets no older write win.

#include "clipboard/ClipboardHistoryService.h"

#include "clipboard/ClipboardHistoryLogging.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"

#include <QPointer>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <memory>

void ClipboardHistoryService::scheduleSave()
{
    ++m_saveGeneration;
    if (!m_isHydrated) {
        m_needsSaveAfterHydration = true;
        return;
    }
    m_hasUnsavedChanges = true;
    // A locked keyring is not asked again before the desktop may have
    // unlocked it.
    if (m_saveWaitsForUnlock)
        return;
    m_pendingSaveGeneration = m_saveGeneration;
    m_saveTimer.start();
}

QCoro::Task<> ClipboardHistoryService::persistHistory(qint64 generation)
{
    if (!m_collaborators.historyFile || m_writesHeld)
        co_return;
    const QPointer<ClipboardHistoryService> self(this);
    // The newest state, not the one of the request.
    const QList<ClipboardHistoryItem> items = m_history;
    const std::optional<ClipboardHistoryWriteFailure> failure = co_await writeInBackground(items, generation);
    if (self)
        reportWrite(failure,
            QStringLiteral("Clipboard history could not be saved. Verbatix will retry after the next change."),
            "ClipboardHistoryService: failed to save history —");
}

QCoro::Task<std::optional<ClipboardHistoryWriteFailure>> ClipboardHistoryService::writeInBackground(
    QList<ClipboardHistoryItem> items, qint64 generation)
{
    const QPointer<ClipboardHistoryService> self(this);
    ClipboardHistoryPersistenceWriter *writer = &m_collaborators.writer;
    const QString path = *m_collaborators.historyFile;
    QFuture<std::optional<ClipboardHistoryWriteFailure>> write = QtConcurrent::run(&m_background,
        [writer, items = std::move(items), generation, path] { return writer->write(items, generation, path); });
    std::optional<ClipboardHistoryWriteFailure> failure = co_await write;
    if (self && !failure && generation >= m_saveGeneration)
        m_hasUnsavedChanges = false;
    co_return failure;
}

void ClipboardHistoryService::flushForTermination()
{
    m_saveTimer.stop();
    if (!m_collaborators.historyFile || !m_isHydrated || m_writesHeld || !m_hasUnsavedChanges)
        return;
    // A background write may have stored the newest state and not yet
    // reported back; the writer knows.
    if (m_collaborators.writer.latestCommittedGeneration() >= m_saveGeneration) {
        m_hasUnsavedChanges = false;
        return;
    }
    ++m_saveGeneration;
    // The seal asks the keyring for the key: the write runs on a worker and
    // the flush waits for it only so long. A write under way is no obstacle;
    // the writer orders them by generation.
    const auto finished = std::make_shared<QSemaphore>();
    const auto failure = std::make_shared<std::optional<ClipboardHistoryWriteFailure>>();
    m_background.start([writer = &m_collaborators.writer, items = m_history, generation = m_saveGeneration,
                           path = *m_collaborators.historyFile, finished, failure] {
        *failure = writer->write(items, generation, path);
        finished->release();
    });
    const QString message = QStringLiteral("Clipboard history could not be flushed before Verbatix quit.");
    if (!finished->tryAcquire(1, int(m_timing.flushLimit.count()))) {
        setPersistenceErrorMessage(message);
        logWriteFailure("ClipboardHistoryService: termination flush failed —",
            QStringLiteral("the keyring gave no key within %1 ms; the history stays in memory only")
                .arg(m_timing.flushLimit.count()));
        return;
    }
    if (!*failure)
        m_hasUnsavedChanges = false;
    reportWrite(*failure, message, "ClipboardHistoryService: termination flush failed —");
}
