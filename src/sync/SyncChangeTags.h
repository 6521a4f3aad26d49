#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The file that keeps, beside the outbox journal, the server's change tag of
// every record this machine knows and the tags of its own saves that a fetch
// has not brought back yet: after a restart, uploads start from the server's
// current versions, and a fetch does not take this machine's own last saves
// for news. A JSON object {"tags": {name: tag}, "ownUploads": {name: tag}}.
namespace SyncChangeTags {

// A stored name: existing tags on disk are found by it.
inline constexpr auto fileName = "icloud-sync-change-tags.json";

struct Known
{
    QHash<QString, QString> tags;
    QHash<QString, QString> ownUploads;

    bool operator==(const Known &) const = default;
};

// The file's bytes; what is not an object of names and texts is left out.
Known fromJson(const QByteArray &bytes);
QByteArray toJson(const Known &known);

// Nothing when the file is missing or cannot be read: the uploads then meet
// the server's versions as conflicts and settle them, as on a first start.
Known load(const QString &path);
// Replaces the file whole; false when it could not be written.
bool save(const QString &path, const Known &known);

} // namespace SyncChangeTags
