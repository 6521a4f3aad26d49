#include "sync/SyncError.h"

#include "base/Json.h"

SyncError SyncError::fromCloud(CloudDatabaseError error)
{
    QString description = error.message;
    return SyncError {std::move(description), std::move(error)};
}

namespace SyncRecordError {

SyncError couldNotDecode(const QString &recordName, const QString &recordType)
{
    return {QStringLiteral("A %1 record from the sync server could not be read (%2).").arg(recordType, recordName), {}};
}

SyncError missingChangeToken()
{
    return {QStringLiteral("The sync server answered a fetch without its position in the changes."), {}};
}

} // namespace SyncRecordError

namespace SyncImageAssetError {

SyncError missingLocalBytes(const QUuid &snippetId)
{
    return {QStringLiteral("Image bytes are missing for snippet %1; its upload to the sync server was deferred.")
                .arg(JsonText::uuidText(snippetId)),
        {}};
}

SyncError temporaryWriteFailed(const QUuid &snippetId, const QString &underlying)
{
    return {QStringLiteral("Could not prepare image %1 for the sync server: %2")
                .arg(JsonText::uuidText(snippetId), underlying),
        {}};
}

SyncError downloadedAssetUnreadable(const QString &recordName, const QString &underlying)
{
    return {
        QStringLiteral("Could not read the image bytes from the sync server for %1: %2").arg(recordName, underlying),
        {}};
}

} // namespace SyncImageAssetError
