#include "app/ShellWindowFactories.h"

#include "app/AppDelegateLifecycleCoordinator.h"
#include "expansion/AccessibilityService.h"
#include "storage/SnippetStore.h"
#include "ui/library/MainWindow.h"
#include "ui/panels/MenuBarPanelPlaceholder.h"
#include "ui/panels/PreferencesPlaceholder.h"

WidgetShellWindows::Factories shellWindowFactories()
{
    return {
        // Made when first shown, once the services are wired.
        .mainWindow =
            [] {
                return std::make_unique<MainWindow>(MainWindow::Collaborators {
                    .store = SnippetStore::shared(),
                    .accessibility = AccessibilityService::shared(),
                    .bannerActions
                    = {.openSetup = {}, .relaunch = [] { AppDelegateLifecycleCoordinator::relaunchApplication(); }},
                });
            },
        .preferences = [] { return std::make_unique<PreferencesPlaceholder>(); },
        .menuBarPanel = [] { return std::make_unique<MenuBarPanelPlaceholder>(); },
    };
}
