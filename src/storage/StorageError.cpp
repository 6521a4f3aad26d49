#include "storage/StorageError.h"

#include "base/Json.h"

#include <QFileInfo>

namespace {

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

StorageError StorageError::encoding(const QString &path, const QString &detail)
{
    return {
        Kind::Encoding, detail, QStringLiteral("The data for “%1” could not be encoded: %2").arg(nameOf(path), detail)};
}

StorageError StorageError::reading(const FileError &error)
{
    return{Kind::Reading, error.detail,
        QStringLiteral("The file “%1” could not be read: %2").arg(nameOf(error.path), error.detail)};
}

StorageError StorageError::decoding(const QString &path, const QString &detail)
{
    return{Kind::Decoding, detail,
        QStringLiteral("The file “%1” is not in the expected format: %2").arg(nameOf(path), detail)};
}

StorageError StorageError::writing(const FileError &error)
{
    return{Kind::Writing, error.detail,
        QStringLiteral("The file “%1” could not be saved: %2").arg(nameOf(error.path), error.detail)};
}

StorageError StorageError::keptUnreadableFile(const QString &path)
{
    return{Kind::KeptUnreadableFile, path,
        QStringLiteral("The file “%1” was not saved, so that the earlier file, which could not be read, is "
                       "kept unchanged.")
            .arg(nameOf(path))};
}

StorageError StorageError::missingImageData(const QUuid &snippetId)
{
    const QString id = JsonText::uuidText(snippetId);
    return{Kind::MissingImageData, id,
        QStringLiteral("Backup could not read image data for snippet %1. The existing library was not changed.")
            .arg(id)};
}

StorageError StorageError::restore(const FileError &error)
{
    return{Kind::Restore, error.detail,
        QStringLiteral("Backup restore failed at “%1”: %2").arg(nameOf(error.path), error.detail)};
}

StorageError StorageError::rollbackIncomplete(const QStringList &failedSteps, const QString &stagingFolder)
{
    const QString steps = failedSteps.join(QStringLiteral("; "));
    return{Kind::RollbackIncomplete, steps,
        QStringLiteral("Backup restore failed and rollback was incomplete: %1. The previous library files are "
                       "kept in “%2”.")
            .arg(steps, stagingFolder)};
}

StorageError StorageError::withNote(const QString &sentence) const
{
    StorageError noted = *this;
    noted.description += u' ' + sentence;
    return noted;
}
