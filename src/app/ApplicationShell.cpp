#include "app/ApplicationShell.h"

#include "app/ApplicationMenus.h"
#include "app/LibraryDialogPresenter.h"
#include "app/LibraryEditor.h"
#include "app/LifecycleLogging.h"
#include "app/LoadFailureNotices.h"
#include "app/TerminationSignals.h"
#include "app/TrayIcon.h"
#include "app/VerbatixUpdaterDelegate.h"
#include "base/NotificationBus.h"
#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/ActivationPolicy.h"
#include "platform/DesktopPreferences.h"
#include "platform/InstanceChannel.h"
#include "platform/Updater.h"
#include "ui/library/AccessibilitySettings.h"
#include "ui/library/LoadFailureAlert.h"
#include "ui/library/MainWindow.h"
#include "ui/library/UnsavedSnippets.h"
#include "ui/panels/ClipboardHistoryWindowController.h"
#include "ui/panels/MenuBarStatusSource.h"
#include "ui/panels/QuickCreateWindowController.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>

namespace {

// Tells the lifecycle each time the main window is shown, which runs the
// launch task.
class ShownWatcher final : public QObject
{
public:
    ShownWatcher(QWidget &window, ApplicationLifecycle &lifecycle)
        : QObject(&window)
        , m_lifecycle(lifecycle)
    {
        window.installEventFilter(this);
    }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_lifecycle.mainWindowShown();
        return false;
    }

    ApplicationLifecycle &m_lifecycle;
};

} // namespace

// Members in the order of creation; they go in reverse.
struct ApplicationShell::Private
{
    Private(ApplicationShellPlatform &platform, ApplicationOptions options)
        : services(std::move(platform.backends), options)
        , updater(platform.updater)
        , instance(platform.instance)
        , menuBarStatus(
              {services.engine(), services.accessibility(), KeyboardMonitor::shared(), services.settingsStore()})
        , windows(withMenuBarPanel(std::move(platform.windows)), [this](QWidget &window) { mainWindowMade(window); })
        , lifecycle({services, windows, platform.activationPolicy, platform.updater, platform.loginItem,
              UserDefaults::shared()})
        , updaterDelegate([this] { services.engine().stop(); }, services.libraryFlush())
        , tray(menuBarStatus, services.settingsStore(), windows, menuBarActions())
    { }

    // What the tray's panel and menu do.
    MenuBarCommands::Actions menuBarActions()
    {
        return {
            .toggleExpansion =
                [this] {
                    ExpansionEngine &engine = services.engine();
                    if (engine.isRunning())
                        engine.stop();
                    else
                        engine.start();
                },
            .requestAccessibilityAccess = [this] { services.accessibility().requestAccess(); },
            .openAccessibilitySettings = [this] { AccessibilitySettings::open(services.accessibility(), nullptr); },
            .openMainWindow = [this] { windows.showMainWindow(); },
            .openQuickCreate = [this] { services.quickCreate().show(); },
            .openQuickSearch = [this] { services.quickSearch().show(); },
            .openClipboardHistory =
                [] {
                    if (ClipboardHistoryWindowController *controller = ClipboardHistoryWindowController::shared())
                        controller->showPanel();
                },
            .openPreferences = [this] { windows.showPreferences(); },
            .quitApplication = [this] { quitOnUsersWord(); },
        };
    }

    // Quit and the tray's Quit: snippets the library file does not hold are
    // not lost without a word.
    void quitOnUsersWord()
    {
        UnsavedSnippets::quitOrAsk(
            services.snippetStore(), QApplication::activeWindow(), [] { QCoreApplication::quit(); },
            [this](const Snippet &unsaved) {
                MainWindow::pendingSnippetSelectionId = unsaved.id;
                windows.showMainWindow();
                NotificationBus::shared().post(
                    Notifications::selectSnippetFromURL, QVariantMap {{QStringLiteral("snippetId"), unsaved.id}});
            });
    }

    // The panel is the shell's own unless the program's entry gave one.
    WidgetShellWindows::Factories withMenuBarPanel(WidgetShellWindows::Factories factories)
    {
        if (!factories.menuBarPanel)
            factories.menuBarPanel = [this] {
                ExpansionEngine *engine = &services.engine();
                return std::make_unique<MenuBarPanel>(MenuBarPanel::Collaborators {
                    .store = services.snippetStore(),
                    .status = menuBarStatus,
                    .accessibility = services.accessibility(),
                    .workspace = services.workspace(),
                    .actions = menuBarActions(),
                    .activateSnippet
                    = [engine](Snippet snippet) { return engine->activateSnippet(std::move(snippet)); },
                    .reduceTransparency = DesktopPreferences::shared().reduceTransparency(),
                    .copySnippet = [engine](Snippet snippet) { return engine->copyChosenSnippet(std::move(snippet)); },
                });
            };
        return factories;
    }

    void mainWindowMade(QWidget &window)
    {
        if (auto *mainWindow = qobject_cast<QMainWindow *>(&window)) {
            // Qt fires neither of two equal shortcuts of one window: the
            // menu's "Statistics..." keeps the keys and runs the window's own
            // command, which shows the window's statistics.
            auto *library = qobject_cast<MainWindow *>(mainWindow);
            if (library)
                library->setEditorFactory(libraryEditorFactory(services));
            QAction *statistics = library ? library->statisticsAction() : nullptr;
            if (statistics)
                statistics->setShortcut({});
            const ApplicationMenus::Collaborators menus {
                .engine = services.engine(),
                .settings = services.settingsStore(),
                .updater = updater,
                .viewState = lifecycle.viewState(),
                .showPreferences = [this] { windows.showPreferences(); },
                .quit = [this] { quitOnUsersWord(); },
                .openQuickCreate = [this] { services.quickCreate().show(); },
                .openQuickSearch = [this] { services.quickSearch().show(); },
                .showStatistics
                = statistics ? std::function<void()>([statistics] { statistics->trigger(); }) : std::function<void()>(),
                .newSnippet = library ? library->newSnippetAction() : nullptr,
            };
            mainWindow->setMenuBar(ApplicationMenus::create(menus, window));
        }
        new ShownWatcher(window, lifecycle);
        new LibraryDialogPresenter(window, lifecycle.viewState(),
            {
                .snippets = services.snippetStore(),
                .settings = services.settingsStore(),
                .accessibility = services.accessibility(),
                .requestAccessibility = [this] { services.requestAccessibility(); },
                .openAccessibilitySettings = [](QWidget *parent) { AccessibilitySettings::open(parent); },
                .readImage = [this](const QUuid &id) { return services.snippetImage(id); },
            });
    }

    ApplicationServices services;
    Updater &updater;
    InstanceChannel &instance;
    MenuBarStatusSource menuBarStatus;
    WidgetShellWindows windows;
    ApplicationLifecycle lifecycle;
    VerbatixUpdaterDelegate updaterDelegate;
    TrayIcon tray;
    TerminationSignals signalsToQuit;
    LoadFailureNotices loadFailureNotices {services.snippetStore(), services.versionStore(), services.settingsStore(),
        [this](const UnreadableFile &file) { LoadFailureAlert::show(file, &windows.showMainWindow()); }};
};

ApplicationShell::ApplicationShell(ApplicationShellPlatform platform, ApplicationOptions options)
    : d(std::make_unique<Private>(platform, options))
{
    d->updater.setDelegate(&d->updaterDelegate);
    QObject::connect(&d->signalsToQuit, &TerminationSignals::received, qApp, &QCoreApplication::quit);
    QObject::connect(
        &d->instance, &InstanceChannel::argumentsReceived, &d->lifecycle, &ApplicationLifecycle::openArguments);
    // A failing sync shows beyond Preferences: in the tray icon's tooltip.
    if (const SyncService *sync = d->services.syncService())
        d->tray.followSync(*sync);
}

ApplicationShell::~ApplicationShell()
{
    d->updater.setDelegate(nullptr);
}

ApplicationServices &ApplicationShell::services()
{
    return d->services;
}

ApplicationLifecycle &ApplicationShell::lifecycle()
{
    return d->lifecycle;
}

ShellWindows &ApplicationShell::windows()
{
    return d->windows;
}

void ApplicationShell::start(const QStringList &arguments)
{
    d->lifecycle.applicationDidFinishLaunching();
    if (!TrayIcon::isAvailable())
        qCWarning(lcLifecycle) << "the desktop has no tray; the tray icon counts as hidden";
    // Once, when the launch task has started expansion.
    auto *armed = new QObject(&d->lifecycle);
    QObject::connect(&d->services.engine(), &ExpansionEngine::isRunningChanged, armed, [this, armed](bool running) {
        if (!running)
            return;
        // Without accessibility the engine runs but watches no keys until it is switched on.
        const bool isArmed = d->services.accessibility().isAccessibilityEnabled();
        qCInfo(lcLifecycle) << "started: tray" << (d->tray.isVisible() ? "shown," : "hidden,")
                            << (isArmed ? "expansion armed" : "expansion waits for accessibility");
        armed->deleteLater();
    });
    d->windows.showMainWindow();
    if (!arguments.isEmpty())
        d->lifecycle.openArguments(arguments);
}
