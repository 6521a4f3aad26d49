// Writing the history: the debounced save after each change and the flush at
// quit, all through the one writer that lets no older write win.

#include "clipboard/ClipboardHistoryService.h"

#include "clipboard/ClipboardHistoryPersistenceWriter.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

void ClipboardHistoryService::scheduleSave()
{
    ++m_saveGeneration;
    if (!m_isHydrated) {
        m_needsSaveAfterHydration = true;
        return;
    }
    m_hasUnsavedChanges = true;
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
    const std::optional<QString> failure = co_await writeInBackground(items, generation);
    if (self)
        reportWrite(failure,
            QStringLiteral("Clipboard history could not be saved. Verbatix will retry after the next change."),
            "ClipboardHistoryService: failed to save history —");
}

QCoro::Task<std::optional<QString>> ClipboardHistoryService::writeInBackground(
    QList<ClipboardHistoryItem> items, qint64 generation)
{
    const QPointer<ClipboardHistoryService> self(this);
    ClipboardHistoryPersistenceWriter *writer = &m_collaborators.writer;
    const QString path = *m_collaborators.historyFile;
    QFuture<std::optional<QString>> write = QtConcurrent::run(&m_background,
        [writer, items = std::move(items), generation, path] { return writer->write(items, generation, path); });
    std::optional<QString> failure = co_await write;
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
    // reported back; the writer knows (and waits for one under way).
    if (m_collaborators.writer.latestCommittedGeneration() >= m_saveGeneration) {
        m_hasUnsavedChanges = false;
        return;
    }
    ++m_saveGeneration;
    // Waits for a background write that is under way.
    const std::optional<QString> failure
        = m_collaborators.writer.write(m_history, m_saveGeneration, *m_collaborators.historyFile);
    if (!failure)
        m_hasUnsavedChanges = false;
    reportWrite(failure, QStringLiteral("Clipboard history could not be flushed before Verbatix quit."),
        "ClipboardHistoryService: termination flush failed —");
}
