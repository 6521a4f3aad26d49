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
    return {QStringLiteral("Could not decode CloudKit %1 record %2.").arg(recordType, recordName), {}};
}

SyncError unknownType(const QString &recordName, const QString &recordType)
{
    return {QStringLiteral("Unknown CloudKit record type %1 for %2.").arg(recordType, recordName), {}};
}

SyncError missingChangeToken()
{
    return {QStringLiteral("CloudKit completed a zone fetch without a server change token."), {}};
}

} // namespace SyncRecordError

namespace SyncImageAssetError {

SyncError missingLocalBytes(const QUuid &snippetId)
{
    return {QStringLiteral("Image bytes are missing for snippet %1; CloudKit upload was deferred.")
                .arg(JsonText::uuidText(snippetId)),
        {}};
}

SyncError temporaryWriteFailed(const QUuid &snippetId, const QString &underlying)
{
    return {
        QStringLiteral("Could not stage image %1 for CloudKit: %2").arg(JsonText::uuidText(snippetId), underlying), {}};
}

SyncError downloadedAssetUnreadable(const QString &recordName, const QString &underlying)
{
    return {QStringLiteral("Could not read CloudKit image bytes for %1: %2").arg(recordName, underlying), {}};
}

} // namespace SyncImageAssetError
