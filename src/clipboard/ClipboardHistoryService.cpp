#include "clipboard/ClipboardHistoryService.h"

#include "base/DataFolder.h"
#include "base/UnicodeText.h"
#include "clipboard/ClipboardCapture.h"
#include "clipboard/ClipboardHistoryLogging.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"
#include "platform/Pasteboard.h"
#include "platform/SecretStore.h"
#include "platform/Workspace.h"

namespace {
ClipboardHistoryService *sharedService = nullptr;
} // namespace

ClipboardHistoryService::ClipboardHistoryService(Collaborators collaborators, Timing timing, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_timing(timing)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_timing.saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { persistHistory(m_pendingSaveGeneration); });
    // What the clipboard holds at launch was copied before; it is not recorded.
    m_lastChangeCount = m_collaborators.pasteboard.changeCount();
    m_collaborators.pasteboard.watchChanges([self = QPointer(this)] {
        if (self)
            self->lookSoon();
    });
    if (m_collaborators.keyring) {
        m_collaborators.keyring->watchUnlocks([self = QPointer(this)] {
            if (self)
                self->keyringMayHaveUnlocked();
        });
    }
    if (m_collaborators.historyFile)
        hydrate();
}

ClipboardHistoryService::~ClipboardHistoryService()
{
    m_collaborators.pasteboard.watchChanges({});
    // Background reads and writes use the collaborators.
    m_background.waitForDone();
    for (QFuture<std::optional<ClipboardHistoryItem>> &capture : m_captures)
        capture.waitForFinished();
    if (sharedService == this)
        sharedService = nullptr;
}

ClipboardHistoryService &ClipboardHistoryService::shared()
{
    Q_ASSERT_X(sharedService, "ClipboardHistoryService::shared", "wired at start");
    return *sharedService;
}

void ClipboardHistoryService::setShared(ClipboardHistoryService *service)
{
    sharedService = service;
}

std::optional<QString> ClipboardHistoryService::defaultHistoryFile()
{
    const QString folder = DataFolder::path();
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QStringLiteral("/clipboard-history.json");
}

void ClipboardHistoryService::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
    if (enabled)
        startMonitoring();
    else
        stopMonitoring();
}

void ClipboardHistoryService::startMonitoring()
{
    if (m_isMonitoring || !m_isEnabled)
        return;
    m_lastChangeCount = m_collaborators.pasteboard.changeCount();
    m_isMonitoring = true;
}

void ClipboardHistoryService::stopMonitoring()
{
    m_isMonitoring = false;
}

void ClipboardHistoryService::lookSoon()
{
    // Queued: the change is announced from inside the clipboard's own
    // handling (or another thread), where reading the new owner cannot wait.
    QMetaObject::invokeMethod(this, &ClipboardHistoryService::look, Qt::QueuedConnection);
}

void ClipboardHistoryService::look()
{
    if (!m_isMonitoring)
        return;
    if (m_pollInFlight) {
        m_lookAgain = true;
        return;
    }
    m_pollInFlight = true;
    pollPasteboard();
}

void ClipboardHistoryService::lookDone()
{
    m_pollInFlight = false;
    if (std::exchange(m_lookAgain, false))
        lookSoon();
}

void ClipboardHistoryService::suspendRecording()
{
    ++m_suspensionCount;
}

void ClipboardHistoryService::resumeRecording(const std::optional<QString> &suppressing)
{
    m_suspensionCount = std::max(0, m_suspensionCount - 1);
    if (m_suspensionCount > 0)
        return;
    m_contentToSuppressOnNextPoll = suppressing;
    // A copy made while recording paused announced itself unheard.
    lookSoon();
}

void ClipboardHistoryService::pollPasteboard()
{
    if (m_suspensionCount > 0)
        return lookDone();
    // Our own writes move the count too: paste() takes its write's count as
    // seen, and the engine's writes are skipped while it suspends recording.
    const quint64 count = m_collaborators.pasteboard.changeCount();
    if (count == m_lastChangeCount)
        return lookDone();
    m_lastChangeCount = count;
    // Whatever the timing, a restore of ours still on the clipboard is told
    // by its owner, this program's last write, and is no copy; so is a paste
    // of ours, by its mark (ClipboardCapture::skippedFormats()).
    if (m_collaborators.pasteboard.holdsOurRestore(Pasteboard::Selection::clipboard))
        return lookDone();
    QFuture<std::optional<ClipboardHistoryItem>> capture = ClipboardCapture::fromGeneralPasteboard(
        m_collaborators.pasteboard, m_collaborators.workspace, m_collaborators.now());
    m_captures.append(capture);
    ++m_capturesPending;
    capture.then(this, [this](const std::optional<ClipboardHistoryItem> &item) {
        --m_capturesPending;
        m_captures.removeIf([](const auto &ended) { return ended.isFinished(); });
        if (item)
            recordCaptured(*item);
        lookDone();
    });
}

void ClipboardHistoryService::recordCaptured(const ClipboardHistoryItem &item)
{
    if (const std::optional<QString> suppressed = std::exchange(m_contentToSuppressOnNextPoll, std::nullopt)) {
        if (UnicodeText::canonicallyEqual(item.content, *suppressed))
            return;
    }
    if (!m_history.isEmpty() && UnicodeText::canonicallyEqual(m_history.first().content, item.content))
        return;
    record(item);
}

void ClipboardHistoryService::record(const ClipboardHistoryItem &item)
{
    if (item.content.toUtf8().size() > recordingLimitBytes) {
        setPersistenceErrorMessage(
            QStringLiteral("The copied item exceeded Verbatix's 1 MB history limit and was not saved."));
        qCCritical(lcClipboardHistory) << "Clipboard item exceeded the 1 MB persistence limit and was not recorded.";
        return;
    }
    const QString canonical = UnicodeText::canonicalKey(item.content);
    QList<ClipboardHistoryItem> history = m_history;
    history.removeIf([this, &canonical](
                         const ClipboardHistoryItem &entry) { return m_search.canonicalContent(entry) == canonical; });
    history.prepend(item);
    if (history.size() > m_maxItems)
        history.resize(m_maxItems);
    setHistory(std::move(history));
    scheduleSave();
}

void ClipboardHistoryService::deleteItem(const ClipboardHistoryItem &item)
{
    QList<ClipboardHistoryItem> history = m_history;
    history.removeIf([&item](const ClipboardHistoryItem &entry) { return entry.id == item.id; });
    setHistory(std::move(history));
    scheduleSave();
}

void ClipboardHistoryService::clearHistory()
{
    setHistory({});
    // What a load still to come finds was cleared too.
    if (!m_isHydrated || m_loadWaitsForUnlock)
        m_didClearBeforeHydration = true;
    scheduleSave();
}

void ClipboardHistoryService::paste(const ClipboardHistoryItem &item)
{
    m_collaborators.pasteboard.writeForPaste(Pasteboard::Selection::clipboard, plainTextContent(item.content));
    m_pastedText = item.content;
    QList<ClipboardHistoryItem> history = m_history;
    history.removeIf([&item](const ClipboardHistoryItem &entry) { return entry.id == item.id; });
    // On top it counts as copied just now, so that the ages down the list
    // stay in order.
    ClipboardHistoryItem picked = item;
    picked.timestamp = m_collaborators.now();
    history.prepend(picked);
    setHistory(std::move(history));
    scheduleSave();
    // The write moved the count at once; no poll records it.
    m_lastChangeCount = m_collaborators.pasteboard.changeCount();
}

QList<ClipboardHistoryItem> ClipboardHistoryService::search(const QString &query)
{
    return m_search.search(m_history, query);
}

void ClipboardHistoryService::setHistory(QList<ClipboardHistoryItem> history)
{
    const bool changed = history != m_history;
    m_history = std::move(history);
    m_search.keepOnly(m_history);
    if (!changed)
        return;
    ++m_historyRevision;
    emit historyRevisionChanged();
}

void ClipboardHistoryService::setPersistenceErrorMessage(std::optional<QString> message)
{
    if (message == m_persistenceErrorMessage)
        return;
    m_persistenceErrorMessage = std::move(message);
    emit persistenceErrorMessageChanged();
}

void ClipboardHistoryService::reportWrite(
    const std::optional<ClipboardHistoryWriteFailure> &failure, const QString &message, const char *logText)
{
    if (!failure) {
        m_writeFailureLogged = false;
        setPersistenceErrorMessage(std::nullopt);
        return;
    }
    if (failure->keyringLocked) {
        if (!m_saveWaitsForUnlock)
            qCInfo(lcClipboardHistory) << "ClipboardHistoryService: the keyring is locked; the history stays in memory"
                                          " until the desktop unlocks it";
        m_saveWaitsForUnlock = true;
        setPersistenceErrorMessage(
            QStringLiteral("Clipboard history is kept in memory until the keyring is unlocked."));
        return;
    }
    setPersistenceErrorMessage(message);
    logWriteFailure(logText, failure->detail);
}

void ClipboardHistoryService::logWriteFailure(const char *logText, const QString &detail)
{
    // A write that fails once mostly fails again (no keyring on the session,
    // a full disk) and the history stays in memory meanwhile: one lasting
    // condition, told when it begins and not after every copy and at quit.
    if (std::exchange(m_writeFailureLogged, true))
        return;
    qCWarning(lcClipboardHistory).noquote() << logText << detail;
}

void ClipboardHistoryService::keyringMayHaveUnlocked()
{
    if (m_loadWaitsForUnlock) {
        // The load saves what it merged.
        loadAfterUnlock();
        return;
    }
    if (!std::exchange(m_saveWaitsForUnlock, false) || !m_hasUnsavedChanges)
        return;
    scheduleSave();
}
