#pragma once

#include "platform/CloudDatabase.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// A failure of a sync step: its sentence, and the database's error when the
// failure came from there (the push and pull branch on its number).
struct SyncError
{
    QString description;
    std::optional<CloudDatabaseError> cloud;

    static SyncError fromCloud(CloudDatabaseError error);
    bool hasCloudCode(int code) const { return cloud && cloud->code == code; }
};

template <typename T> using SyncResult = std::variant<T, SyncError>;

// The sync's own failures of records and image files, with their fixed texts.
namespace SyncRecordError {
SyncError couldNotDecode(const QString &recordName, const QString &recordType);
SyncError missingChangeToken();
} // namespace SyncRecordError

namespace SyncImageAssetError {
SyncError missingLocalBytes(const QUuid &snippetId);
SyncError temporaryWriteFailed(const QUuid &snippetId, const QString &underlying);
SyncError downloadedAssetUnreadable(const QString &recordName, const QString &underlying);
} // namespace SyncImageAssetError
