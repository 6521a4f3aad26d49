#pragma once

#include "sync/SyncOutboxState.h"

#include <QString>

#include <optional>
#include <variant>

// The durable copy of the outbox: "icloud-sync-outbox.json" in the data
// folder. Errors are sentences for the outbox's error property.
class SyncOutboxJournal final
{
public:
    static constexpr auto fileName = "icloud-sync-outbox.json";

    explicit SyncOutboxJournal(QString path);

    const QString &path() const { return m_path; }
    bool exists() const;

    // Creates the folder when needed and replaces the file whole or not at all.
    [[nodiscard]] std::optional<QString> save(const SyncOutboxState &state) const;
    // A missing file is the empty state.
    std::variant<SyncOutboxState, QString> load() const;
    // Moves an unreadable journal aside as "icloud-sync-outbox-corrupt-<UUID>.json"
    // in the same folder (a rename, never a delete); none when there is no file.
    std::variant<std::optional<QString>, QString> quarantineCorruptFile() const;

private:
    QString m_path;
};
