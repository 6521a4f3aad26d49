#include "app/LifecycleCoordinator.h"

#include "app/ApplicationServices.h"
#include "app/HotkeyMonitor.h"
#include "app/LifecycleLogging.h"
#include "app/SnippetHotkeyMonitor.h"
#include "clipboard/ClipboardHistoryService.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "platform/CloudDatabase.h"
#include "platform/LoginItem.h"
#include "storage/SettingsStore.h"
#include "sync/SyncService.h"
#include "ui/panels/QuickSearchWindowController.h"

LifecycleCoordinator::Dependencies LifecycleCoordinator::liveDependencies(LiveCollaborators collaborators)
{
    ApplicationServices &services = collaborators.services;
    SettingsStore *settings = &services.settingsStore();
    AccessibilityService *accessibility = &services.accessibility();
    ExpansionEngine *engine = &services.engine();
    LoginItem *loginItem = &collaborators.loginItem;

    Dependencies live;
    live.currentSettings = [settings] { return settings->settings(); };
    live.observeSettings = [settings](QObject *context, std::function<void()> onChange) {
        QObject::connect(settings, &SettingsStore::settingsChanged, context, std::move(onChange));
    };
    live.whenSettingsHydrated = [settings] { return settings->waitUntilHydrated(); };
    live.launchAtLoginIsEnabled = [loginItem] { return loginItem->isEnabled(); };
    // The login item logs a failure itself; the next start tries again.
    live.setLaunchAtLoginEnabled = [loginItem](bool enabled) { (void)loginItem->setEnabled(enabled); };

    // Window controllers: the fill-in panel's and Quick Search's are made with
    // the services. The Quick Create, expansion notice and clipboard history
    // window controllers join initializeWindowControllers here as they are built.

    // Shortcut monitors, when the desktop offers global shortcuts.
    if (HotkeyMonitor *quickSearchHotkeys = services.quickSearchHotkeys()) {
        live.setQuickSearchHotkeyHandler = [quickSearchHotkeys](std::function<void()> handler) {
            quickSearchHotkeys->setHandler(std::move(handler));
        };
        live.startQuickSearchHotkeyMonitoring = [quickSearchHotkeys] { quickSearchHotkeys->startMonitoring(); };
        live.stopQuickSearchHotkeyMonitoring = [quickSearchHotkeys] { quickSearchHotkeys->stopMonitoring(); };
    }
    if (SnippetHotkeyMonitor *snippetHotkeys = services.snippetHotkeys()) {
        live.setSnippetHotkeyHandler = [snippetHotkeys](std::function<void(const Snippet &)> handler) {
            snippetHotkeys->setHandler(std::move(handler));
        };
        live.startSnippetHotkeyMonitoring = [snippetHotkeys] { snippetHotkeys->startMonitoring(); };
        live.stopSnippetHotkeyMonitoring = [snippetHotkeys] { snippetHotkeys->stopMonitoring(); };
    }
    QuickSearchWindowController *quickSearch = &services.quickSearch();
    live.showQuickSearchWindow = [quickSearch] { quickSearch->show(); };
    live.activateSnippet = [engine](Snippet snippet) { return engine->activateSnippet(std::move(snippet)); };

    ClipboardHistoryService *clipboardHistory = &services.clipboardHistory();
    live.startClipboardHistory = [clipboardHistory] {
        clipboardHistory->startMonitoring();
        // The services own it; the coordinator keeps no share.
        return std::shared_ptr<QObject>();
    };

    live.accessibilityIsEnabled = [accessibility] { return accessibility->isAccessibilityEnabled(); };
    live.observeAccessibility = [accessibility](QObject *context, std::function<void()> onChange) {
        QObject::connect(accessibility, &AccessibilityService::isAccessibilityEnabledChanged, context,
            [onChange = std::move(onChange)] { onChange(); });
    };
    live.restartExpansion = [&services] { services.restartExpansion(); };

    // Sync between machines, when the backends offer a cloud database.
    if (SyncService *sync = services.syncService()) {
        live.performSync = [sync] { return sync->performSync(); };
        live.startPeriodicSync = [sync] { sync->startPeriodicSync(); };
        live.handleSyncSettingChanged = [sync](bool enabled) { return sync->handleSyncSettingChanged(enabled); };
        live.handleRemoteSyncNotification = [sync] { return sync->performSync(); };
    }

    live.library = services.libraryFlush();
    live.logTerminationFlushFailure = [](const QString &description) {
        qCCritical(lcLifecycle, "applicationWillTerminate: flush failed - %s", qUtf8Printable(description));
    };
    return live;
}

std::unique_ptr<LifecycleCoordinator> LifecycleCoordinator::live(LiveCollaborators collaborators)
{
    auto coordinator = std::make_unique<LifecycleCoordinator>(liveDependencies(collaborators));
    // Another machine's change, announced by the server, starts a sync.
    if (CloudDatabase *database = collaborators.services.cloudDatabase()) {
        QObject::connect(database, &CloudDatabase::remoteNotification, coordinator.get(),
            &LifecycleCoordinator::handleRemoteNotification);
    }
    return coordinator;
}
