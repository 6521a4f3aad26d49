#include "app/ShellWindowFactories.h"

#include "ui/library/MainWindowPlaceholder.h"
#include "ui/panels/MenuBarPanelPlaceholder.h"
#include "ui/panels/PreferencesPlaceholder.h"

WidgetShellWindows::Factories shellWindowFactories()
{
    return {
        .mainWindow = [] { return std::make_unique<MainWindowPlaceholder>(); },
        .preferences = [] { return std::make_unique<PreferencesPlaceholder>(); },
        .menuBarPanel = [] { return std::make_unique<MenuBarPanelPlaceholder>(); },
    };
}
