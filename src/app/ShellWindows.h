#pragma once

#include <QRect>

class QWidget;

// The program's own windows as the shell opens them: the main window, the
// preferences and the panel that drops from the tray icon. What they show
// belongs to the views; the shell only opens, finds and raises them.
class ShellWindows
{
public:
    virtual ~ShellWindows() = default;

    // The main window, named "main" and titled "Verbatix", shown and brought
    // forward; made when there is none.
    virtual QWidget &showMainWindow() = 0;
    virtual void showPreferences() = 0;
    // Opens the panel by the tray icon at `iconGeometry` (empty when the
    // tray does not tell), or closes it when it is open.
    virtual void toggleMenuBarPanel(const QRect &iconGeometry) = 0;
};
