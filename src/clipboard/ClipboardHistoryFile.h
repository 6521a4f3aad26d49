#pragma once

#include "clipboard/ClipboardHistoryItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class ClipboardHistoryCipher;

// Reading the stored history (ClipboardHistoryStore), away from the main
// thread.
namespace ClipboardHistoryFile {

struct Opened
{
    QList<ClipboardHistoryItem> items;
    // A plaintext file of an older version, to be sealed by a write-back.
    bool wasPlaintext = false;
    // The items came from item files, which later writes keep as they are.
    bool fromItemFiles = false;
    // Items the index names whose files are gone; left out.
    int missingItems = 0;
};

struct Unreadable
{
    // The secret store could not answer: the file may be fine, so it is
    // neither moved nor replaced in this run.
    bool keyringUnavailable = false;
    // It was locked: the file may open once the desktop unlocks it.
    bool keyringLocked = false;
    // For the log; never holds the file's text.
    QString detail;
};

// The item files an index names hold more than the size limit.
struct TooLarge
{ };

// The history file's bytes, read from `path`: a sealed file is opened and
// decoded, bytes without the magic are read as the plaintext JSON of an older
// version; an index brings in its item files, which together may hold up to
// `sizeLimit` bytes. One item that fails to open or decode fails the whole
// history.
std::variant<Opened, Unreadable, TooLarge> open(
    const QByteArray &bytes, const QString &path, qint64 sizeLimit, ClipboardHistoryCipher &cipher);

// What the load found at the file's path. A history over the size limit,
// and one that cannot be read, opened or decoded, are moved aside unchanged
// (the file, and its item folder beside it) under a new name in the same
// folder before anything else happens.
struct Stored
{
    enum class State {
        noFile,
        opened,
        oversized,
        unreadable,
        keyringUnavailable,
    };
    State state = State::noFile;
    Opened opened {};
    // Where an oversized or unreadable file now is; none when the move failed
    // and the file is still under its own name.
    std::optional<QString> movedTo {};
    QString detail {};
    // With keyringUnavailable: the keyring was locked.
    bool keyringLocked = false;
};

Stored load(const QString &path, qint64 sizeLimit, ClipboardHistoryCipher &cipher);

// "<folder>/clipboard-history-<kind>-<UUID>.json" beside the file.
QString recoveryPath(const QString &path, const QString &kind);

} // namespace ClipboardHistoryFile
