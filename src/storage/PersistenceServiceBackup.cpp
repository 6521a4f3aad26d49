// The backup half of the file layer: the snapshot with image bytes, the
// backup writer and the staged restore.
#include "storage/PersistenceService.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace {

QString stagedFile(const QString &staging, qsizetype index)
{
    return staging + QStringLiteral("/stage-") + QString::number(index);
}

QString movedAsideFile(const QString &staging, qsizetype index)
{
    return staging + QStringLiteral("/backup-") + QString::number(index);
}

QString describe(const FileError &error)
{
    return QStringLiteral("“%1”: %2").arg(error.path, error.detail);
}

} // namespace

std::variant<QList<Snippet>, StorageError> PersistenceService::snippetsForBackup(QList<Snippet> snippets)
{
    const std::lock_guard imagesGuard(m_images.accessLock());
    for (Snippet &snippet : snippets) {
        if (snippet.contentType != ContentType::Image || snippet.imageData)
            continue;
        const QString path = SnippetImageStore::filePath(snippet.id);
        if (m_files.exists(path)) {
            // An unreadable image file counts as no bytes.
            auto read = m_files.read(path);
            if (auto *bytes = std::get_if<QByteArray>(&read))
                snippet.imageData = std::move(*bytes);
        }
        // Without a file name the snippet never had an image to lose.
        if (!snippet.imageData && snippet.imageFileName)
            return StorageError::missingImageData(snippet.id);
    }
    return snippets;
}

std::optional<StorageError> PersistenceService::writeBackup(const QString &path, const ExportData &data)
{
    QByteArray bytes;
    try {
        bytes = encode(data);
    } catch (const nlohmann::json::exception &error) {
        return StorageError::encoding(path, QString::fromUtf8(error.what()));
    }
    if (const std::optional<FileError> error = m_files.writeAtomically(path, bytes))
        return StorageError::writing(*error);
    return std::nullopt;
}

std::variant<QList<PersistenceService::Replacement>, StorageError> PersistenceService::replacementsFor(
    ExportData &backup)
{
    QHash<QUuid, QByteArray> imageBytes;
    for (Snippet &snippet : backup.snippets) {
        if (snippet.contentType == ContentType::Image) {
            if (snippet.imageData)
                imageBytes.insert(snippet.id, *snippet.imageData);
            else if (snippet.imageFileName)
                return StorageError::missingImageData(snippet.id);
        }
        // The running library keeps image bytes in files only.
        snippet.imageData.reset();
    }

    QList<Replacement> replacements;
    try {
        replacements.append({filePath(LibraryFile::Snippets), encode(backup.snippets)});
        replacements.append({filePath(LibraryFile::Groups), encode(backup.groups)});
        replacements.append({filePath(LibraryFile::Settings), encode(backup.settings)});
    } catch (const nlohmann::json::exception &error) {
        return StorageError::encoding(QStringLiteral("Verbatix Backup.json"), QString::fromUtf8(error.what()));
    }

    // Every image file ends up holding exactly the backup's bytes; image
    // files of snippets the backup has no image for disappear.
    QSet<QUuid> imageIds = m_images.storedImageIds();
    for (const Snippet &snippet : std::as_const(backup.snippets))
        imageIds.insert(snippet.id);
    for (const QUuid &id : std::as_const(imageIds)) {
        const auto bytes = imageBytes.constFind(id);
        replacements.append({SnippetImageStore::filePath(id),
            bytes == imageBytes.constEnd() ? std::nullopt : std::optional<QByteArray>(*bytes)});
    }
    return replacements;
}

std::variant<ExportData, StorageError> PersistenceService::restoreBackup(const QString &backupPath)
{
    auto read = m_files.read(backupPath);
    if (const auto *error = std::get_if<FileError>(&read))
        return StorageError::reading(*error);
    ExportData backup;
    try {
        backup = decode<ExportData>(std::get<QByteArray>(read));
    } catch (const JsonDecodeError &error) {
        return StorageError::decoding(backupPath, error.message());
    }
    auto planned = replacementsFor(backup);
    if (const auto *error = std::get_if<StorageError>(&planned))
        return *error;
    const QList<Replacement> &replacements = std::get<QList<Replacement>>(planned);

    const std::lock_guard restoreGuard(m_restoreLock);
    const QString staging
        = directoryPath() + QStringLiteral("/.backup-restore-") + JsonText::uuidText(QUuid::createUuid());
    if (const std::optional<FileError> error = m_files.makeFolder(staging))
        return StorageError::restore(*error);
    for (qsizetype index = 0; index < replacements.size(); ++index) {
        const Replacement &replacement = replacements.at(index);
        if (!replacement.data)
            continue;
        if (const std::optional<FileError> error
            = m_files.writeAtomically(stagedFile(staging, index), *replacement.data)) {
            (void)m_files.remove(staging);
            return StorageError::restore(*error);
        }
    }

    {
        const std::lock_guard sequenceGuard(m_sequenceLock);
        m_restoreInProgress = true;
    }
    std::optional<StorageError> failure;
    {
        const std::lock_guard imagesGuard(m_images.accessLock());
        const std::lock_guard writeGuard(m_writeLock);
        failure = commitReplacements(replacements, staging);
        if (!failure) {
            // The restored files replaced any unreadable file held back.
            for (const LibraryFile file : {LibraryFile::Snippets, LibraryFile::Groups, LibraryFile::Settings})
                m_keptUnreadable[indexOf(file)] = false;
        }
        const std::lock_guard sequenceGuard(m_sequenceLock);
        // Saves numbered before the commit, also one waiting for the write
        // lock right now, must not land on the restored files.
        if (!failure)
            ++m_writeEpoch;
        m_restoreInProgress = false;
    }

    // After an incomplete rollback the staging folder holds the only copies
    // of the files that could not be put back; the error names it.
    if (!failure || failure->kind != StorageError::Kind::RollbackIncomplete)
        (void)m_files.remove(staging);
    if (failure)
        return *failure;
    return backup;
}

std::optional<StorageError> PersistenceService::commitReplacements(
    const QList<Replacement> &replacements, const QString &staging)
{
    QList<bool> movedAside(replacements.size(), false);
    QList<bool> installed(replacements.size(), false);
    std::optional<FileError> failedMove;
    for (qsizetype index = 0; index < replacements.size() && !failedMove; ++index) {
        const Replacement &replacement = replacements.at(index);
        if (m_files.exists(replacement.path)) {
            failedMove = m_files.move(replacement.path, movedAsideFile(staging, index));
            movedAside[index] = !failedMove;
        }
        if (replacement.data && !failedMove) {
            failedMove = m_files.move(stagedFile(staging, index), replacement.path);
            installed[index] = !failedMove;
        }
    }
    if (!failedMove)
        return std::nullopt;

    QStringList failedSteps;
    for (qsizetype index = replacements.size() - 1; index >= 0; --index) {
        const QString &path = replacements.at(index).path;
        if (installed.at(index) && m_files.exists(path)) {
            if (const std::optional<FileError> error = m_files.remove(path))
                failedSteps.append(describe(*error));
        }
        if (movedAside.at(index)) {
            if (const std::optional<FileError> error = m_files.move(movedAsideFile(staging, index), path))
                failedSteps.append(describe(*error));
        }
    }
    if (failedSteps.isEmpty())
        return StorageError::restore(*failedMove);
    return StorageError::rollbackIncomplete(failedSteps, staging);
}
