#pragma once

#include <QCoreApplication>

#include <functional>

class ApplicationViewState;
class QAction;
class ExpansionEngine;
class QMenuBar;
class QWidget;
class SettingsStore;
class Updater;

// The menu bar of a main window: a "Verbatix" menu with the application's
// own commands, the File commands on the library and the Help menu. Ctrl
// stands where the commands' original key equivalents use Command.
namespace ApplicationMenus {

struct Collaborators
{
    ExpansionEngine &engine;
    SettingsStore &settings;
    Updater &updater;
    ApplicationViewState &viewState;
    std::function<void()> showPreferences;
    // "Quit Verbatix": the shell asks first when something would be lost.
    std::function<void()> quit = [] { QCoreApplication::quit(); };
    // The quick panels join here as they are built.
    std::function<void()> openQuickCreate = [] {};
    std::function<void()> openQuickSearch = [] {};
    // The window's own statistics command; none shows the application's
    // statistics sheet.
    std::function<void()> showStatistics {};
    // The window's own New Snippet, added to the File menu as it is: Qt fires
    // neither of two actions with the same keys. None: no such item.
    QAction *newSnippet = nullptr;
};

// Owned by `window`; the items follow the engine, the settings and the updater.
QMenuBar *create(const Collaborators &collaborators, QWidget &window);

} // namespace ApplicationMenus
