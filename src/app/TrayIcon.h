#pragma once

#include <QObject>

#include <memory>

class ExpansionEngine;
class QAction;
class QMenu;
class QSystemTrayIcon;
class SettingsStore;
class ShellWindows;

// The program's icon in the desktop's tray, standing for the menu-bar item:
// a bolt, filled while expansion runs. A click opens the menu-bar panel;
// the context menu (all that some trays offer) opens the main window or the
// preferences, pauses or resumes expansion and quits. Shown while
// `showInMenuBar` is on or `showInDock` is off, so that the program is
// never without both.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    TrayIcon(ExpansionEngine &engine, SettingsStore &settings, ShellWindows &windows, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in; without one the
    // icon counts as hidden.
    static bool isAvailable();
    static bool isWanted(bool showInMenuBar, bool showInDock) { return showInMenuBar || !showInDock; }
    bool isVisible() const;

private:
    void update();
    void updateVisibility();

    ExpansionEngine &m_engine;
    SettingsStore &m_settings;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_toggleExpansion = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};
