#include "sync/SyncOutboxJournal.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

SyncOutboxJournal::SyncOutboxJournal(QString path)
    : m_path(std::move(path))
{ }

bool SyncOutboxJournal::exists() const
{
    return QFileInfo::exists(m_path);
}

std::optional<QString> SyncOutboxJournal::save(const SyncOutboxState &state) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 could not be created.").arg(folder);
    if (const std::optional<FileError> error = AtomicFile::write(m_path, state.toJson()))
        return error->detail;
    return std::nullopt;
}

std::variant<SyncOutboxState, QString> SyncOutboxJournal::load() const
{
    QFile file(m_path);
    if (!file.exists())
        return SyncOutboxState {};
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return SyncOutboxState::fromJson(file.readAll());
}

std::variant<std::optional<QString>, QString> SyncOutboxJournal::quarantineCorruptFile() const
{
    if (!exists())
        return std::optional<QString> {};
    const QString destination = QFileInfo(m_path).absoluteDir().filePath(
        QStringLiteral("icloud-sync-outbox-corrupt-%1.json")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    QFile file(m_path);
    if (!file.rename(destination))
        return file.errorString();
    return std::optional<QString>(destination);
}
