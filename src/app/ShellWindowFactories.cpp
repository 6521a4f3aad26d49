#include "app/ShellWindowFactories.h"

#include "app/AppDelegateLifecycleCoordinator.h"
#include "expansion/AccessibilityService.h"
#include "platform/DesktopPreferences.h"
#include "storage/SnippetStore.h"
#include "ui/library/AccessibilitySettings.h"
#include "ui/library/DialogParts.h"
#include "ui/library/MainWindow.h"
#include "ui/library/StatisticsView.h"
#include "ui/panels/PreferencesPlaceholder.h"
#include "ui/transfer/TransferDialogs.h"

WidgetShellWindows::Factories shellWindowFactories()
{
    return {
        // Made when first shown, once the services are wired.
        .mainWindow =
            [] {
                return std::make_unique<MainWindow>(MainWindow::Collaborators {
                    .store = SnippetStore::shared(),
                    .accessibility = AccessibilityService::shared(),
                    .bannerActions = {.openSetup = [](QWidget *parent) { AccessibilitySettings::open(parent); },
                        .relaunch = [] { AppDelegateLifecycleCoordinator::relaunchApplication(); }},
                    .showStatistics =
                        [](QWidget *parent) {
                            DialogParts::openWindowModal(new StatisticsView(SnippetStore::shared(), parent));
                        },
                    .showImport = [](QWidget *parent) { showImportDialog(parent, SnippetStore::shared()); },
                    .reduceTransparency = DesktopPreferences::shared().reduceTransparency(),
                    .reduceMotion = DesktopPreferences::shared().reduceMotion(),
                });
            },
        .preferences = [] { return std::make_unique<PreferencesPlaceholder>(); },
        // The shell makes it over its own services.
        .menuBarPanel = {},
    };
}
