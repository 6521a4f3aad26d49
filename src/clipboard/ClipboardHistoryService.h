#pragma once

#include "clipboard/ClipboardHistoryFile.h"
#include "clipboard/ClipboardHistoryItem.h"
#include "clipboard/ClipboardHistorySearch.h"
#include "expansion/ClipboardHistoryPause.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ClipboardHistoryCipher;
class ClipboardHistoryPersistenceWriter;
class SecretStore;
struct ClipboardHistoryWriteFailure;
class Pasteboard;
class UserDefaults;
class Workspace;

struct ClipboardHistoryTiming
{
    // A burst of changes is written once, this long after the last.
    std::chrono::milliseconds saveDelay {250};
    // How long the flush at quit waits for its write, the keyring's answer
    // included, before it leaves the history in memory: a keyring answers in
    // milliseconds, and the whole quit has 2 s whatever the keyring does.
    std::chrono::milliseconds flushLimit {500};
};

// Records the texts the user copies in any application and offers them again:
// looks at the clipboard each time it changes (no timer wakes an idle
// program), captures a changed text, leaves out the program's own writes, and
// keeps at most 50 distinct texts, newest first, in sealed files that it
// loads at creation and saves after every change, each item in a file of its
// own (ClipboardHistoryStore), so that a change writes only what it changed.
//
// Lives on the main thread; file work runs on its own background threads.
// Failures of the file are one sentence in persistenceErrorMessage (which no
// view shows) and a log line under "ClipboardHistoryService" that never holds
// copied text.
//
// The key is asked for only when a write is due, and never by a prompt: a
// locked keyring leaves the history in memory until the desktop unlocks it,
// and no later change asks the keyring again meanwhile.
class ClipboardHistoryService final : public QObject, public ClipboardHistoryPause
{
    Q_OBJECT
    Q_PROPERTY(quint64 historyRevision READ historyRevision NOTIFY historyRevisionChanged)

public:
    struct Collaborators
    {
        Pasteboard &pasteboard;
        Workspace &workspace;
        ClipboardHistoryPersistenceWriter &writer;
        ClipboardHistoryCipher &cipher;
        // Holds the oldest history under "clipboardHistory", read once.
        UserDefaults &defaults;
        // Tells when the desktop unlocks the keyring; none: a locked keyring
        // is asked again only at the flush.
        SecretStore *keyring = nullptr;
        // None: nothing is loaded or saved, and the service never hydrates.
        std::optional<QString> historyFile = defaultHistoryFile();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };
    using Timing = ClipboardHistoryTiming;

    static constexpr qsizetype recordingLimitBytes = 1'048'576;
    static constexpr qint64 fileSizeLimitBytes = 67'108'864;
    static constexpr auto legacyUserDefaultsKey = "clipboardHistory";

    // Starts loading the stored history at once; copies are recorded from the
    // first poll, before the load has finished.
    explicit ClipboardHistoryService(Collaborators collaborators, Timing timing = {}, QObject *parent = nullptr);
    ~ClipboardHistoryService() override;

    // The instance the application wires at start.
    static ClipboardHistoryService &shared();
    static void setShared(ClipboardHistoryService *service);
    // "clipboard-history.json" in the data folder.
    static std::optional<QString> defaultHistoryFile();

    const QList<ClipboardHistoryItem> &history() const { return m_history; }
    // Raised by one whenever an operation or the load changed the list.
    quint64 historyRevision() const { return m_historyRevision; }
    const std::optional<QString> &persistenceErrorMessage() const { return m_persistenceErrorMessage; }
    int maxItems() const { return m_maxItems; }
    bool isMonitoring() const { return m_isMonitoring; }
    bool isHydrated() const { return m_isHydrated; }
    // The keyring was locked when a write or the load needed the key.
    bool isWaitingForKeyring() const { return m_saveWaitsForUnlock || m_loadWaitsForUnlock; }
    bool isEnabled() const { return m_isEnabled; }
    // Every assignment starts (true) or stops (false) the monitoring.
    void setEnabled(bool enabled);

    void startMonitoring();
    void stopMonitoring();

    // Recording pauses while the count is above 0; callers raise it before
    // they write the clipboard themselves.
    int suspensionCount() const { return m_suspensionCount; }
    void suspendRecording() override;
    // Lowers the count (never below 0); at 0 the text is the one that the
    // next capturing look skips once (none disarms it).
    void resumeRecording(const std::optional<QString> &suppressing) override;

    void deleteItem(const ClipboardHistoryItem &item);
    void clearHistory();
    // Puts the item's text on the clipboard and moves the item to the front.
    // The paste into the application is the insertion's, which the panel
    // asks for once the application is in front again.
    void paste(const ClipboardHistoryItem &item);
    // What the last paste() put on the clipboard.
    const QString &lastPick() const { return m_pastedText; }
    QList<ClipboardHistoryItem> search(const QString &query);

    // One look at the clipboard; each change of it while monitoring asks
    // for one, after the change's own handling has returned. The owner's
    // content is read off the main thread: a capture is recorded once the
    // read has ended, and isCapturing() is true until then.
    void pollPasteboard();
    bool isCapturing() const { return m_capturesPending > 0; }

    // The debounced save after every change; before the load has merged, it
    // only notes that a save is due.
    void scheduleSave();
    // Writes the history now, after cancelling the pending save, when it
    // holds changes that no write has stored yet, and returns once written,
    // failed, or after Timing::flushLimit, whatever the keyring does; the
    // history then stays in memory only. Before the load has merged it
    // writes nothing: the history would replace the stored one with this
    // run's copies.
    void flushForTermination();

signals:
    void historyRevisionChanged();
    void persistenceErrorMessageChanged();
    void hydrationFinished();

private:
    // Where the stored history stands after the load's background steps.
    struct StoredHistory;

    void record(const ClipboardHistoryItem &item);
    void setHistory(QList<ClipboardHistoryItem> history);
    void setPersistenceErrorMessage(std::optional<QString> message);
    // A write's outcome: success clears the message, a failure sets it and
    // logs the log text with the failure's detail.
    // A locked keyring instead leaves the history waiting for the unlock.
    void reportWrite(
        const std::optional<ClipboardHistoryWriteFailure> &failure, const QString &message, const char *logText);
    // Logs a failed write as a warning, unless the failures since the last
    // successful write have been logged already.
    void logWriteFailure(const char *logText, const QString &detail);
    void keyringMayHaveUnlocked();
    // Queues one look at the clipboard; safe from any thread.
    void lookSoon();
    void look();
    void lookDone();
    void recordCaptured(const ClipboardHistoryItem &item);

    QCoro::Task<> persistHistory(qint64 generation);
    QCoro::Task<std::optional<ClipboardHistoryWriteFailure>> writeInBackground(
        QList<ClipboardHistoryItem> items, qint64 generation);

    QFuture<ClipboardHistoryFile::Stored> readStoredFile();
    QCoro::Task<> hydrate();
    // The load that found the keyring locked, once it may be open.
    QCoro::Task<> loadAfterUnlock();
    QCoro::Task<> finishStoredLoad(StoredHistory stored);
    QCoro::Task<> migrateLegacyHistory();
    struct Merged
    {
        QList<ClipboardHistoryItem> history;
        qint64 generation = 0;
        bool saveWasPending = false;
    };
    Merged finishHydration(QList<ClipboardHistoryItem> loaded);
    // The loaded items under the current ones, without repeats, cut to size.
    void mergeUnderCurrent(QList<ClipboardHistoryItem> loaded);

    Collaborators m_collaborators;
    Timing m_timing;
    QList<ClipboardHistoryItem> m_history;
    ClipboardHistorySearch m_search;
    quint64 m_historyRevision = 0;
    std::optional<QString> m_persistenceErrorMessage;
    int m_suspensionCount = 0;
    std::optional<QString> m_contentToSuppressOnNextPoll;
    bool m_isEnabled = true;
    int m_maxItems = 50;
    bool m_isMonitoring = false;
    quint64 m_lastChangeCount = 0;
    QTimer m_saveTimer;
    qint64 m_saveGeneration = 0;
    // The generation the pending debounced save writes with.
    qint64 m_pendingSaveGeneration = 0;
    bool m_isHydrated = false;
    bool m_didClearBeforeHydration = false;
    bool m_needsSaveAfterHydration = false;
    // Set when the stored file could not be set aside or the secret store
    // could not answer at load: writing would replace what could not be read.
    bool m_writesHeld = false;
    // The keyring was locked: no write asks it again before it may be open.
    bool m_saveWaitsForUnlock = false;
    // The load found the keyring locked: it runs again once it may be open.
    bool m_loadWaitsForUnlock = false;
    // A change since the last write that reached the disk: the flush at quit
    // has something to write (and only then asks the keyring for the key).
    bool m_hasUnsavedChanges = false;
    // A failed write has been logged and no write has succeeded since.
    bool m_writeFailureLogged = false;
    // Reading the owner's content waits for its answer, and a change that
    // comes meanwhile is looked at once that read is over.
    bool m_pollInFlight = false;
    // The reads under way; the service waits for them before it ends, since
    // each one calls back into it.
    QList<QFuture<std::optional<ClipboardHistoryItem>>> m_captures;
    int m_capturesPending = 0;
    bool m_lookAgain = false;
    QString m_pastedText;
    QThreadPool m_background;
};
