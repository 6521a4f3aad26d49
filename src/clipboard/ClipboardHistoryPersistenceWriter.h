#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>

class ClipboardHistoryCipher;

// Writes the whole history file, sealed, and never lets an older write
// replace a newer one: every write carries a generation, and one lower than
// the last committed generation is dropped (an equal one is written). The
// sealed bytes go to a temporary file that replaces the old one, so no clear
// byte ever reaches the disk and a failed write leaves the old file whole.
//
// One per process, shared by the debounced saves, the write-back of the load
// and the flush at quit. Callable from any thread; a write blocks while
// another runs. Its lock is the outermost of the write path.
class ClipboardHistoryPersistenceWriter final
{
public:
    explicit ClipboardHistoryPersistenceWriter(ClipboardHistoryCipher &cipher);

    // None when the file was written or the write was dropped as older;
    // otherwise why it failed, for the log (never the history's text).
    [[nodiscard]] std::optional<QString> write(
        const QList<ClipboardHistoryItem> &items, qint64 generation, const QString &path);

    qint64 latestCommittedGeneration() const;

private:
    ClipboardHistoryCipher &m_cipher;
    mutable std::mutex m_lock;
    qint64 m_latestCommittedGeneration = 0;
};
