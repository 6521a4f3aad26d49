#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QList>
#include <QString>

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

// Writes the whole history file, sealed, and never lets an older write
// replace a newer one: every write carries a generation, and one lower than
// the last committed generation is dropped (an equal one is written). The
// sealed bytes go to a temporary file that replaces the old one, so no clear
// byte ever reaches the disk and a failed write leaves the old file whole.
//
// One per process, shared by the debounced saves, the write-back of the load
// and the flush at quit. Callable from any thread. Its lock covers only the
// generation check and the file write, never the seal and its keyring call,
// so a write waits for another one's disk work but never for its keyring.
class ClipboardHistoryPersistenceWriter final
{
public:
    explicit ClipboardHistoryPersistenceWriter(ClipboardHistoryCipher &cipher);

    // None when the file was written or the write was dropped as older.
    [[nodiscard]] std::optional<ClipboardHistoryWriteFailure> write(
        const QList<ClipboardHistoryItem> &items, qint64 generation, const QString &path);

    qint64 latestCommittedGeneration() const;

private:
    ClipboardHistoryCipher &m_cipher;
    mutable std::mutex m_lock;
    qint64 m_latestCommittedGeneration = 0;
};
