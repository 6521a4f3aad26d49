#include "app/ShellWindowFactories.h"

#include "app/HotkeyMonitor.h"
#include "app/LibraryBackup.h"
#include "app/LifecycleCoordinator.h"
#include "app/ShortcutRecordingSession.h"
#include "expansion/AccessibilityService.h"
#include "platform/DesktopPreferences.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "sync/SyncService.h"
#include "ui/library/AccessibilitySettings.h"
#include "ui/library/DialogParts.h"
#include "ui/library/MainWindow.h"
#include "ui/library/StatisticsView.h"
#include "ui/panels/PreferencesView.h"
#include "ui/transfer/TransferDialogs.h"

namespace {

std::unique_ptr<QWidget> makePreferences(ShellWindowsPlatform platform, LibraryBackup &backup)
{
    return std::make_unique<PreferencesView>(PreferencesView::Collaborators {
        .settings = SettingsStore::shared(),
        .snippets = SnippetStore::shared(),
        .accessibility = AccessibilityService::shared(),
        .loginItem = platform.loginItem,
        .updater = platform.updater,
        .sync = SyncService::sharedIfAny(),
        .makeRecording = ShortcutRecordingSession::sharedFactory(),
        .shortcutGrab = HotkeyMonitor::sharedIfAny(),
        .openAccessibilitySettings = [](QWidget *parent) { AccessibilitySettings::open(parent); },
        .backup = backup.actions(),
    });
}

} // namespace

WidgetShellWindows::Factories shellWindowFactories(ShellWindowsPlatform platform)
{
    // Made with the first preferences window and kept with the factories,
    // which outlive it: a backup or restore goes on after the window closes.
    auto backup = std::make_shared<std::unique_ptr<LibraryBackup>>();
    return {
        // Made when first shown, once the services are wired.
        .mainWindow =
            [] {
                return std::make_unique<MainWindow>(MainWindow::Collaborators {
                    .store = SnippetStore::shared(),
                    .accessibility = AccessibilityService::shared(),
                    .bannerActions = {.openSetup = [](QWidget *parent) { AccessibilitySettings::open(parent); },
                        .relaunch = [] { LifecycleCoordinator::relaunchApplication(); }},
                    .showStatistics =
                        [](QWidget *parent) {
                            DialogParts::openWindowModal(new StatisticsView(SnippetStore::shared(), parent));
                        },
                    .showImport = [](QWidget *parent) { showImportDialog(parent, SnippetStore::shared()); },
                    .reduceTransparency = DesktopPreferences::shared().reduceTransparency(),
                    .reduceMotion = DesktopPreferences::shared().reduceMotion(),
                });
            },
        .preferences =
            [platform, backup] {
                if (!*backup)
                    *backup = std::make_unique<LibraryBackup>(LibraryBackup::Collaborators {SnippetStore::shared(),
                        SettingsStore::shared(), PersistenceService::shared(), platform.loginItem});
                return makePreferences(platform, **backup);
            },
        // The shell makes it over its own services.
        .menuBarPanel = {},
    };
}
