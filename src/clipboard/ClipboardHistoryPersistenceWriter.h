#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

class ClipboardHistoryCipher;

// Why a write failed, for the log (never the history's text).
struct ClipboardHistoryWriteFailure
{
    QString detail;
    // The keyring was locked: the write may work once the desktop unlocks it.
    bool keyringLocked = false;
};

// Writes the history (ClipboardHistoryStore: an item file per item and an
// index in the history file) and never lets an older write replace a newer
// one: every write carries a generation, and one lower than the last
// committed generation is dropped (an equal one is written). Only the items
// whose files it has not written or seen loaded are sealed and written, then
// the index; the files of items the index no longer names are removed last.
// Every file goes whole, sealed, to a temporary file that replaces the old
// one, so no clear byte ever reaches the disk and a failed write leaves the
// history as it was.
//
// One per process, shared by the debounced saves, the write-back of the load
// and the flush at quit. Callable from any thread. Its lock covers only the
// generation check and the file work, never the seal and its keyring call,
// so a write waits for another one's disk work but never for its keyring.
class ClipboardHistoryPersistenceWriter final
{
public:
    explicit ClipboardHistoryPersistenceWriter(ClipboardHistoryCipher &cipher);

    // None when the history was written or the write was dropped as older.
    // Of several items with one id, the first is written.
    [[nodiscard]] std::optional<ClipboardHistoryWriteFailure> write(
        const QList<ClipboardHistoryItem> &items, qint64 generation, const QString &path);

    // Items the load read from their files: they stay as they are on disk.
    void adoptStored(const QList<ClipboardHistoryItem> &items);

    qint64 latestCommittedGeneration() const;

private:
    // Whether the item's file on disk holds its text; under the lock.
    bool isStored(const ClipboardHistoryItem &item) const;
    // The items whose files are to be written; takes the lock.
    QList<ClipboardHistoryItem> unstoredItems(const QList<ClipboardHistoryItem> &items, const QString &folder);
    // Under the lock: the item files, then the index that names them.
    std::optional<ClipboardHistoryWriteFailure> commit(const QList<ClipboardHistoryItem> &unstored,
        const QList<QByteArray> &sealedItems, const QByteArray &sealedIndex, const QString &path);
    // Under the lock, after a commit: the files of every other item.
    void removeUnnamed(const QList<ClipboardHistoryItem> &named, const QString &folder);

    ClipboardHistoryCipher &m_cipher;
    mutable std::mutex m_lock;
    qint64 m_latestCommittedGeneration = 0;
    // The text of each item file on disk, as written or loaded.
    QHash<QUuid, QString> m_storedContents;
};
