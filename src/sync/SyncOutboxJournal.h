#pragma once

#include "sync/BackgroundDiskSync.h"
#include "sync/SyncOutboxEntry.h"
#include "sync/SyncOutboxState.h"

#include <QFile>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

#include <unistd.h>

// The durable copy of the outbox: the whole state in
// "icloud-sync-outbox.json" in the data folder, and the changes since in a
// log beside it, "icloud-sync-outbox.log", one entry per line. Appending a
// line keeps an enqueue cheap however long the outbox is; the log is folded
// into a fresh whole file once it outgrows the state. A line, or a whole
// state, is in the file when its write returns, so that a crash of the
// program loses none; it reaches the disk in the background, in the order
// written, and what must not land on the disk before it waits for a
// barrier. Errors are sentences for the outbox's error property.
class SyncOutboxJournal final
{
public:
    // Stored names: existing outboxes on disk are found by them.
    static constexpr auto fileName = "icloud-sync-outbox.json";
    static constexpr auto logFileName = "icloud-sync-outbox.log";
    // The log may hold this many entries even for a short outbox.
    static constexpr qsizetype minimumLogCapacity = 1000;

    explicit SyncOutboxJournal(QString path, BackgroundDiskSync::SyncCall syncToDisk = ::fdatasync);
    SyncOutboxJournal(const SyncOutboxJournal &) = delete;
    SyncOutboxJournal &operator=(const SyncOutboxJournal &) = delete;

    const QString &path() const { return m_path; }
    const QString &logPath() const { return m_logPath; }
    // The state file, or a log with entries.
    bool exists() const;

    // Creates the folder when needed, replaces the state file whole or not
    // at all, then empties the log; both on their way to the disk.
    [[nodiscard]] std::optional<QString> save(const SyncOutboxState &state);
    // Adds the entries to the log, in the file before it returns and on its
    // way to the disk; `after` is the state they lead to. Saves `after` whole
    // instead while the log is not known to be sound (the first write of a
    // run, the write after a failed one) or when it would outgrow the state.
    [[nodiscard]] std::optional<QString> append(const QList<SyncOutboxEntry> &entries, const SyncOutboxState &after);
    // Told on a background thread when written entries or states did not
    // reach the disk.
    void setDiskFailureCall(BackgroundDiskSync::FailureCall failed) { m_diskSync.setFailureCall(std::move(failed)); }
    // The sentence for a failure with errno `error` to bring the journal to the disk.
    static QString notOnDisk(int error);
    // After such a failure: the next write saves the whole state.
    void distrustLog();
    // Returns, on any thread, once what was written so far is on the disk
    // (or failed to get there).
    std::function<void()> barrier() const { return m_diskSync.barrier(); }
    // The state file (a missing one is the empty state) with the log replayed.
    std::variant<SyncOutboxState, QString> load() const;
    // Moves an unreadable journal aside as "icloud-sync-outbox-corrupt-<UUID>.json"
    // (and its log as "…-<UUID>.log") in the same folder, a rename, never a
    // delete; gives the state file's new path, or the log's when only it
    // existed; none when there is neither.
    std::variant<std::optional<QString>, QString> quarantineCorruptFile() const;

private:
    std::optional<QString> writeToLog(const QByteArray &lines);
    std::optional<QString> replaceStateFile(const QByteArray &bytes, const QString &folder);

    QString m_path;
    QString m_logPath;
    QFile m_log;
    // Entries in the log since the last save; none while unknown.
    std::optional<qsizetype> m_logEntries;
    BackgroundDiskSync m_diskSync;
};
