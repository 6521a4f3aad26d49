#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <variant>

// The history on disk: each item sealed in a file of its own,
// "<folder>/<ID>.item" (its JSON object), where the folder is the history
// file's path without ".json", and the history file itself sealing only an
// index, {"items":[{"id","timestamp"},…]} newest first, the timestamp being
// when the item went on top. A copy so writes its own item file and the
// index, never the other items; a paste-back rewrites only the index.
//
// The index is what counts: an item file is written before the index that
// names it and removed only after an index that no longer names it, each
// write atomic, so a crash at any step leaves a whole history, at worst
// with an item file that no index names, which the next write removes.
// The history file of earlier versions sealed the items themselves (a JSON
// array); it is read as it is, and the first write replaces it.
namespace ClipboardHistoryStore {

// "<path without .json>", beside the history file.
QString itemFolder(const QString &historyFile);
QString itemPath(const QString &folder, const QUuid &id);
// The ids of the item files in the folder; other names are not ours.
QSet<QUuid> itemFilesIn(const QString &folder);

struct IndexEntry
{
    QUuid id;
    QDateTime timestamp;
};

QByteArray encodeIndex(const QList<ClipboardHistoryItem> &items);
QByteArray encodeItem(const ClipboardHistoryItem &item);
// Both throw JsonDecodeError.
ClipboardHistoryItem decodeItem(const QByteArray &bytes);
// The items themselves (a history file of an earlier version) or an index.
std::variant<QList<ClipboardHistoryItem>, QList<IndexEntry>> decodeHistoryFile(const QByteArray &plaintext);

} // namespace ClipboardHistoryStore
