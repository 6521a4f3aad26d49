#pragma once

#include "app/ShellWindows.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// The windows made by the factories it is given, each once and kept for the
// life of the program (closing only hides them). `onMainWindowMade` lets the
// shell add its menus and observers to a new main window.
class WidgetShellWindows final : public ShellWindows
{
public:
    using Factory = std::function<std::unique_ptr<QWidget>()>;

    struct Factories
    {
        Factory mainWindow;
        Factory preferences;
        Factory menuBarPanel;
    };

    explicit WidgetShellWindows(Factories factories, std::function<void(QWidget &)> onMainWindowMade = {});
    ~WidgetShellWindows() override;

    QWidget &showMainWindow() override;
    void showPreferences() override;
    void toggleMenuBarPanel(const QPoint &anchor) override;

private:
    Factories m_factories;
    std::function<void(QWidget &)> m_onMainWindowMade;
    std::unique_ptr<QWidget> m_mainWindow;
    std::unique_ptr<QWidget> m_preferences;
    std::unique_ptr<QWidget> m_menuBarPanel;
};
