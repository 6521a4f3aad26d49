#pragma once

#include "sync/SyncOutboxState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// One change of the outbox, as the journal's log records it: an enqueue or
// an acknowledgement of one id with its generation. Applying the log's
// entries in order to the state of the last full save gives the current
// state; applying them again changes nothing, so a log that outlived the
// save which absorbed it is harmless.
struct SyncOutboxEntry
{
    enum class Kind { Change, Deletion, ChangeAcknowledged, DeletionAcknowledged };

    Kind kind = Kind::Change;
    QUuid id;
    quint64 generation = 0;

    bool operator==(const SyncOutboxEntry &) const = default;

    // False when it changed nothing (an acknowledgement of a generation
    // that is no longer queued).
    bool applyTo(SyncOutboxState &state) const;

    // One line of compact JSON with its line break, for instance
    // {"change":"<UUID>","generation":7}.
    QByteArray toLine() const;
    // One line without its break; an error sentence when it is not an entry.
    static std::variant<SyncOutboxEntry, QString> fromLine(const QByteArray &line);
    // Applies every complete line of `log` to `state`. A last line without
    // its break was cut short by a crash during its write, which therefore
    // never returned, and is left out; any other unreadable line makes the
    // whole log unreadable (the error sentence).
    static std::optional<QString> replay(const QByteArray &log, SyncOutboxState &state);
};
