#include "sync/SyncOutboxJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString logPathBeside(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

std::variant<QByteArray, QString> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return file.readAll();
}

} // namespace

QString SyncOutboxJournal::notOnDisk(int error)
{
    return QStringLiteral("The outbox journal could not be written to disk: %1").arg(qt_error_string(error));
}

SyncOutboxJournal::SyncOutboxJournal(QString path, BackgroundDiskSync::SyncCall syncToDisk)
    : m_path(std::move(path))
    , m_logPath(logPathBeside(m_path))
    , m_log(m_logPath)
    , m_diskSync(std::move(syncToDisk))
{ }

bool SyncOutboxJournal::exists() const
{
    return QFileInfo::exists(m_path) || QFileInfo(m_logPath).size() > 0;
}

std::optional<QString> SyncOutboxJournal::save(const SyncOutboxState &state)
{
    m_logEntries.reset();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be created.").arg(folder);
    if (std::optional<QString> error = replaceStateFile(state.toJson(), folder))
        return error;
    // The state file now holds everything the log did. Should emptying fail,
    // the old entries stay behind it, where replaying them changes nothing,
    // and the next write tries again.
    const bool emptied
        = m_log.isOpen() ? m_log.resize(0) && m_log.seek(0) : m_log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!emptied) {
        m_log.close();
        return std::nullopt;
    }
    // Emptied on the disk only after the new state got there: a log emptied
    // before would leave its entries nowhere.
    if (const int error = m_diskSync.request(m_log.handle()))
        return notOnDisk(error);
    m_logEntries = 0;
    return std::nullopt;
}

std::optional<QString> SyncOutboxJournal::replaceStateFile(const QByteArray &bytes, const QString &folder)
{
    // Written beside the state file and renamed over it, so that a reader
    // finds the old state or the new one whole, never a part.
    QTemporaryFile file(m_path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        return QStringLiteral("%1 could not be replaced: %2").arg(m_path, qt_error_string(errno));
    file.setAutoRemove(false);
    // In the file system now, which a crash of the program keeps; the file
    // and its new name reach the disk in the background, ahead of the log.
    if (const int error = m_diskSync.request(file.handle()))
        return notOnDisk(error);
    const int directory = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return notOnDisk(errno);
    const int error = m_diskSync.request(directory);
    ::close(directory);
    if (error)
        return notOnDisk(error);
    return std::nullopt;
}

std::optional<QString> SyncOutboxJournal::append(const QList<SyncOutboxEntry> &entries, const SyncOutboxState &after)
{
    const qsizetype capacity = std::max(minimumLogCapacity, after.changes.size() + after.deletions.size());
    if (!m_logEntries || *m_logEntries + entries.size() > capacity)
        return save(after);
    QByteArray lines;
    for (const SyncOutboxEntry &entry : entries)
        lines += entry.toLine();
    if (std::optional<QString> failure = writeToLog(lines)) {
        // A line may have been written in part: only a whole save repairs that.
        distrustLog();
        return failure;
    }
    *m_logEntries += entries.size();
    return std::nullopt;
}

void SyncOutboxJournal::distrustLog()
{
    m_logEntries.reset();
    m_log.close();
}

std::optional<QString> SyncOutboxJournal::writeToLog(const QByteArray &lines)
{
    if (m_log.write(lines) != lines.size() || !m_log.flush())
        return m_log.errorString();
    // Like the whole file's commit, the entry must survive a power loss; the
    // disk's wait is taken off the caller.
    if (const int error = m_diskSync.request(m_log.handle()))
        return notOnDisk(error);
    return std::nullopt;
}

std::variant<SyncOutboxState, QString> SyncOutboxJournal::load() const
{
    SyncOutboxState state;
    if (QFileInfo::exists(m_path)) {
        const auto bytes = readAll(m_path);
        if (const QString *error = std::get_if<QString>(&bytes))
            return *error;
        auto read = SyncOutboxState::fromJson(std::get<QByteArray>(bytes));
        if (const QString *error = std::get_if<QString>(&read))
            return *error;
        state = std::move(std::get<SyncOutboxState>(read));
    }
    if (QFileInfo::exists(m_logPath)) {
        const auto log = readAll(m_logPath);
        if (const QString *error = std::get_if<QString>(&log))
            return *error;
        if (std::optional<QString> error = SyncOutboxEntry::replay(std::get<QByteArray>(log), state))
            return *error;
    }
    return state;
}

std::variant<std::optional<QString>, QString> SyncOutboxJournal::quarantineCorruptFile() const
{
    const QDir folder = QFileInfo(m_path).absoluteDir();
    // Named like the journal's own files on disk, which keep their stored name.
    const QString stem
        = QStringLiteral("icloud-sync-outbox-corrupt-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::optional<QString> moved;
    // The log first: a state file moved without it would leave the log to
    // be replayed over an empty outbox.
    for (const auto &[from, to] : {std::pair(m_logPath, folder.filePath(stem + QStringLiteral(".log"))),
             std::pair(m_path, folder.filePath(stem + QStringLiteral(".json")))}) {
        if (!QFileInfo::exists(from))
            continue;
        QFile file(from);
        if (!file.rename(to))
            return file.errorString();
        moved = to;
    }
    return moved;
}
