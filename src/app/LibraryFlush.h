#pragma once

#include "model/AppSettings.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "model/SnippetVersion.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Writes the four library files at once, for the moments when the program
// may end before a debounced save would: termination, logout, an update's
// relaunch, the display going away; then the other stores, each within a
// bounded time. Each field defaults to doing nothing.
//
// The library files come first because they are the user's work: a store
// whose write waits on something outside (the clipboard history's key in the
// keyring) must never keep them from the disk.
//
// A snapshot is absent while its store may not write: its load has not
// ended, and the defaults it holds would replace the user's file.
struct LibraryFlush
{
    // Drops the library stores' debounced saves.
    std::function<void()> cancelPendingSaves = [] {};
    // Waits until the saves the stores have already queued have ended: each
    // takes its place in line only when it starts, so one that started after
    // this flush would put back an older library than the flush wrote.
    std::function<void()> finishQueuedSaves = [] {};
    std::function<std::optional<QList<Snippet>>()> snippetsSnapshot = [] { return std::nullopt; };
    std::function<std::optional<QList<SnippetGroup>>()> groupsSnapshot = [] { return std::nullopt; };
    std::function<std::optional<AppSettings>()> settingsSnapshot = [] { return std::nullopt; };
    std::function<std::optional<QList<SnippetVersion>>()> snippetVersionsSnapshot = [] { return std::nullopt; };
    // Each gives the failure's sentence, or none once written.
    std::function<std::optional<QString>(const QList<Snippet> &)> saveSnippets
        = [](const QList<Snippet> &) { return std::nullopt; };
    std::function<std::optional<QString>(const QList<SnippetGroup> &)> saveGroups
        = [](const QList<SnippetGroup> &) { return std::nullopt; };
    std::function<std::optional<QString>(const AppSettings &)> saveSettings
        = [](const AppSettings &) { return std::nullopt; };
    std::function<std::optional<QString>(const QList<SnippetVersion> &)> saveSnippetVersions
        = [](const QList<SnippetVersion> &) { return std::nullopt; };

    // Writes the stores that are not the library (the clipboard history),
    // each giving up after a bounded time.
    std::function<void()> flushOtherStores = [] {};

    enum class Step { Snippets, Groups, Settings, SnippetVersions };
    using FailureHandler = std::function<void(Step, const QString &description)>;

    // Cancels the pending saves, lets the queued ones end, takes every
    // snapshot, then writes snippets,
    // groups, settings and versions in that order, and then flushes the
    // other stores. A failure is handed to `failed` and the next file is
    // still written.
    void run(const FailureHandler &failed) const;
};
