#pragma once

#include "app/ShellWindows.h"
#include "ui/panels/MenuBarPanel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// The windows made by the factories it is given. The preferences and the
// panel are made once and kept for the life of the program (closing only
// hides them); a main window that deletes itself when closed is made anew
// the next time, named "main", then "main-2", "main-3"… `onMainWindowMade`
// lets the shell add its menus and observers to each new main window.
class WidgetShellWindows final : public ShellWindows
{
public:
    using Factory = std::function<std::unique_ptr<QWidget>()>;

    struct Factories
    {
        Factory mainWindow;
        Factory preferences;
        // None: the tray icon opens no panel.
        std::function<std::unique_ptr<MenuBarPanel>()> menuBarPanel;
    };

    explicit WidgetShellWindows(Factories factories, std::function<void(QWidget &)> onMainWindowMade = {});
    ~WidgetShellWindows() override;

    QWidget &showMainWindow() override;
    void showPreferences() override;
    void toggleMenuBarPanel(const QRect &iconGeometry) override;

private:
    Factories m_factories;
    std::function<void(QWidget &)> m_onMainWindowMade;
    QPointer<QWidget> m_mainWindow;
    int m_mainWindowsMade = 0;
    std::unique_ptr<QWidget> m_preferences;
    std::unique_ptr<MenuBarPanel> m_menuBarPanel;
};
