#include "ui/panels/MenuBarCommands.h"

#include <QCoreApplication>
#include <QKeySequence>

namespace MenuBarCommands {

namespace {

// The texts of the sequences the program's menus install, as the desktop
// writes them ("Ctrl+Shift+N").
QString shortcutText(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

} // namespace

QString Status::statusText() const
{
    if (!isRunning)
        return QStringLiteral("Verbatix Paused");
    if (isAccessibilityEnabled && isMonitoring)
        return QStringLiteral("Verbatix Active");
    return QStringLiteral("Verbatix Ready");
}

QString Status::countText() const
{
    if (dailyExpansionCount < 1)
        return {};
    return QCoreApplication::translate("MenuBarView", "%n today", nullptr, dailyExpansionCount);
}

QString Status::accessibleText() const
{
    if (dailyExpansionCount < 1)
        return statusText();
    return statusText() + QStringLiteral(", %1 expansions today").arg(dailyExpansionCount);
}

QList<Command> commands(const Status &status)
{
    QList<Command> column;
    column << (status.isRunning ? Command {Action::ToggleExpansion, QStringLiteral("menu-bar-toggle-expansion"),
                   QStringLiteral("Pause Expansion"), QStringLiteral("media-playback-pause"), {}}
                                : Command {Action::ToggleExpansion, QStringLiteral("menu-bar-toggle-expansion"),
                                    QStringLiteral("Resume Expansion"), QStringLiteral("media-playback-start"), {}});
    if (!status.isAccessibilityEnabled) {
        column << Command {Action::RequestAccessibilityAccess, QStringLiteral("menu-bar-request-access"),
            QStringLiteral("Request Assistive Typing Access..."), QStringLiteral("preferences-desktop-accessibility"),
            {}};
        column << Command {Action::OpenAccessibilitySettings, QStringLiteral("menu-bar-accessibility-settings"),
            QStringLiteral("Open Accessibility Settings..."), QStringLiteral("preferences-system"), {}};
    }
    column << Command {Action::NewSnippet, QStringLiteral("menu-bar-new-snippet"), QStringLiteral("New Snippet..."),
        QStringLiteral("list-add"), shortcutText(QKeySequence::New)};
    column << Command {Action::OpenQuickCreate, QStringLiteral("menu-bar-quick-create"),
        QStringLiteral("Quick Create..."), QStringLiteral("document-new"),
        shortcutText(QKeySequence(QStringLiteral("Ctrl+Shift+N")))};
    column << Command {Action::OpenQuickSearch, QStringLiteral("menu-bar-quick-search"),
        QStringLiteral("Search Snippets..."), QStringLiteral("edit-find"),
        status.isAccessibilityEnabled ? status.searchShortcut : QString()};
    // No key is shown: the history has no global shortcut, and Ctrl+Shift+V
    // is the terminals' paste.
    column << Command {Action::OpenClipboardHistory, QStringLiteral("menu-bar-clipboard-history"),
        QStringLiteral("Clipboard History..."), QStringLiteral("edit-paste"), {}};
    return column;
}

QList<Command> applicationCommands()
{
    return {
        {Action::OpenMainWindow, QStringLiteral("menu-bar-open-verbatix"), QStringLiteral("Open Verbatix"),
            QStringLiteral("window-new"), {}},
        {Action::OpenPreferences, QStringLiteral("menu-bar-preferences"), QStringLiteral("Preferences..."),
            QStringLiteral("preferences-system"), shortcutText(QKeySequence(QStringLiteral("Ctrl+,")))},
        {Action::QuitApplication, QStringLiteral("menu-bar-quit"), QStringLiteral("Quit Verbatix"),
            QStringLiteral("application-exit"), shortcutText(QKeySequence::Quit)},
    };
}

void Actions::run(Action action) const
{
    switch (action) {
    case Action::ToggleExpansion:
        return toggleExpansion();
    case Action::RequestAccessibilityAccess:
        return requestAccessibilityAccess();
    case Action::OpenAccessibilitySettings:
        return openAccessibilitySettings();
    case Action::NewSnippet:
    case Action::OpenMainWindow:
        return openMainWindow();
    case Action::OpenQuickCreate:
        return openQuickCreate();
    case Action::OpenQuickSearch:
        return openQuickSearch();
    case Action::OpenClipboardHistory:
        return openClipboardHistory();
    case Action::OpenPreferences:
        return openPreferences();
    case Action::QuitApplication:
        return quitApplication();
    }
}

} // namespace MenuBarCommands
