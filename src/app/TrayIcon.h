#pragma once

#include "ui/panels/MenuBarCommands.h"

#include <QObject>

#include <memory>

class MenuBarStatusSource;
class QMenu;
class QSystemTrayIcon;
class SettingsStore;
class ShellWindows;
class SyncService;

// The program's icon in the desktop's tray, standing for the menu-bar item:
// a bolt, filled while expansion runs. A click opens the menu-bar panel by
// the icon; the context menu (all that some trays offer) holds the panel's
// commands, rebuilt each time it opens. Shown while `showInMenuBar` is on
// or `showInDock` is off, so that the program is never without both.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    TrayIcon(MenuBarStatusSource &status, SettingsStore &settings, ShellWindows &windows,
        MenuBarCommands::Actions actions, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in; without one the
    // icon counts as hidden.
    static bool isAvailable();
    static bool isWanted(bool showInMenuBar, bool showInDock) { return showInMenuBar || !showInDock; }
    bool isVisible() const;
    // From now on, while sync is on and failing, its sentence joins the
    // tooltip.
    void followSync(const SyncService &sync);

private:
    void update();
    QString syncTrouble() const;
    void updateVisibility();
    void rebuildMenu();

    MenuBarStatusSource &m_status;
    SettingsStore &m_settings;
    MenuBarCommands::Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    const SyncService *m_sync = nullptr;
};
