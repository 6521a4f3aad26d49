#pragma once

#include "base/OrderedBackgroundWork.h"
#include "sync/SyncOutboxState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The outbox's recovery copy, which stands in for the journal when that
// cannot be written or read: a file of its own, kept away from the
// journal's folder. One JSON object, {"outbox": <the state as the journal
// writes it>, "preferred": <bool>}; a preferred copy is newer than the
// journal and wins over it at the next start.
//
// The copy is encoded and written on a thread of its own, so that a long
// outbox costs its writer nothing; the file is replaced whole or not at all
// and reaches the disk before the write counts as done. Copies are written
// in the order asked; one that has not started yet gives way to a newer one.
class SyncOutboxMirror final
{
public:
    // A stored name: existing copies on disk are found by it.
    static constexpr auto fileName = "icloud-sync-outbox-fallback.json";

    struct Copy
    {
        SyncOutboxState state;
        bool preferred = false;

        bool operator==(const Copy &) const = default;
    };

    explicit SyncOutboxMirror(QString path);
    SyncOutboxMirror(const SyncOutboxMirror &) = delete;
    SyncOutboxMirror &operator=(const SyncOutboxMirror &) = delete;

    const QString &path() const { return m_path; }
    // None when the file is missing or unreadable.
    std::optional<Copy> load() const;
    // Replaces the file with `copy` in the background; a preferred copy that
    // could not be written is logged, as it may be the only current one.
    void write(Copy copy);
    // Returns, on any thread, once every copy asked for before this call is
    // on the disk or failed to get there; it may outlive this object.
    std::function<void()> barrier() const;

    static QByteArray encode(const Copy &copy);
    static std::optional<Copy> decode(const QByteArray &bytes);

private:
    struct Writer;
    QString m_path;
    std::shared_ptr<Writer> m_writer;
    // Its end waits for the copies asked for.
    OrderedBackgroundWork m_work;
};
