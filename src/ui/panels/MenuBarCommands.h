#pragma once

#include <QList>
#include <QString>

#include <functional>

// What the menu-bar panel and the tray's context menu show above the
// snippets, as plain values derived from the engine's and the grant's state,
// so that both hosts list the same commands.
namespace MenuBarCommands {

// The state the header and the command column follow.
struct Status
{
    bool isRunning = false;
    bool isAccessibilityEnabled = false;
    bool isMonitoring = false;
    int dailyExpansionCount = 0;
    // The Quick Search shortcut as the preferences show it ("Super+Shift+T").
    QString searchShortcut;

    // "Verbatix Paused", "Verbatix Active" or "Verbatix Ready".
    QString statusText() const;
    // "3 today"; empty while nothing was expanded today.
    QString countText() const;
    // The header as assistive technologies read it: the status, then
    // ", 1 expansions today" (the same wording for one).
    QString accessibleText() const;

    bool operator==(const Status &) const = default;
};

enum class Action {
    ToggleExpansion,
    RequestAccessibilityAccess,
    OpenAccessibilitySettings,
    NewSnippet,
    OpenQuickCreate,
    OpenQuickSearch,
    OpenClipboardHistory,
    OpenMainWindow,
    OpenPreferences,
    QuitApplication,
};

struct Command
{
    Action action;
    QString objectName;
    QString title;
    // A freedesktop icon name; the hosts fall back to a style icon.
    QString iconName;
    // Shown only: the panel installs no shortcuts of its own.
    QString shortcut;

    bool operator==(const Command &) const = default;
};

// The command column, in its order: pause or resume, the two accessibility
// commands while access is missing, new snippet, Quick Create, Quick Search
// (with its shortcut while access is granted) and the clipboard history.
QList<Command> commands(const Status &status);
// Open Verbatix, Preferences and Quit; a divider goes before Quit.
QList<Command> applicationCommands();

// What each command does; the shell wires them. Each does nothing until set.
struct Actions
{
    std::function<void()> toggleExpansion = [] {};
    std::function<void()> requestAccessibilityAccess = [] {};
    std::function<void()> openAccessibilitySettings = [] {};
    std::function<void()> openMainWindow = [] {};
    std::function<void()> openQuickCreate = [] {};
    std::function<void()> openQuickSearch = [] {};
    std::function<void()> openClipboardHistory = [] {};
    std::function<void()> openPreferences = [] {};
    std::function<void()> quitApplication = [] {};

    // "New Snippet..." and "Open Verbatix" both bring the main window forward.
    void run(Action action) const;
};

} // namespace MenuBarCommands
