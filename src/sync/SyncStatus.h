#pragma once

#include <QString>

// What the sync is doing: idle (also after a successful cycle), a cycle
// running, switched off or without a usable account, or the last cycle's
// failure with its sentence.
struct SyncStatus
{
    enum class Kind { Error, Idle, Syncing, Disabled };

    Kind kind = Kind::Idle;
    QString errorText; // only for Error
    // What a long cycle is busy with; empty for a short one.
    QString progressText {}; // only for Syncing
    // What the cycle settled that the user should hear of once, such as
    // two machines' edits of one snippet; usually empty.
    QString notice {}; // only for Idle

    static SyncStatus idle(QString notice = {}) { return {Kind::Idle, {}, {}, std::move(notice)}; }
    static SyncStatus syncing() { return {Kind::Syncing, {}}; }
    static SyncStatus uploading(qsizetype snippets)
    {
        return {Kind::Syncing, {}, QStringLiteral("Uploading %1 snippets\u2026").arg(snippets)};
    }
    static SyncStatus downloading(qsizetype snippets)
    {
        return {Kind::Syncing, {}, QStringLiteral("Downloading %1 snippets\u2026").arg(snippets)};
    }
    static SyncStatus disabled() { return {Kind::Disabled, {}}; }
    static SyncStatus error(QString text) { return {Kind::Error, std::move(text)}; }

    bool operator==(const SyncStatus &) const = default;
};

// Who wins when both sides changed an item; mostRecent is the one in use.
enum class ConflictResolutionStrategy { LocalWins, RemoteWins, MostRecent, Merge };
