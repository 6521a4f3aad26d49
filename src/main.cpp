#include "LinuxBackends.h"
#include "app/AppDelegateLifecycleCoordinator.h"
#include "app/ApplicationServices.h"
#include "app/InitialLaunch.h"
#include "app/TerminationSignals.h"
#include "app/TrayIcon.h"
#include "app/VerbatixUpdaterDelegate.h"
#include "base/Logging.h"
#include "base/UserDefaults.h"
#include "expansion/ExpansionEngine.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/AutostartLoginItem.h"
#include "platform/linux/BootClockSleep.h"
#include "platform/linux/LibsecretSecretStore.h"
#include "platform/linux/LocalInstanceChannel.h"
#include "platform/linux/PackageManagedUpdater.h"
#include "platform/linux/PostgresCloudDatabase.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XkbKeyboardLayout.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>

namespace {
VERBATIX_LOGGING_CATEGORY(lcStartup, "AppDelegateLifecycle")

// The sync server. Without a libpq service "verbatix" or a configured
// address it reports no account: sync is then unavailable, not failing.
void addSyncDatabase(PlatformBackends &backends)
{
    static LibsecretSecretStore secrets;
    backends.cloudDatabase = std::make_unique<PostgresCloudDatabase>(PostgresCloudDatabase::Options {
        .resolveConnection = PostgresCloudDatabase::userConfiguration(secrets, UserDefaults::shared())});
    backends.syncSleep = sleepCountingSuspend;
}

// Tests lengthen the stores' save delay to catch a quit with a save pending.
ApplicationOptions applicationOptions()
{
    ApplicationOptions options;
    bool valid = false;
    const int saveDelay = qEnvironmentVariableIntValue("VERBATIX_SAVE_DELAY_MS", &valid);
    if (valid && saveDelay >= 0)
        options.saveDelay = std::chrono::milliseconds(saveDelay);
    return options;
}
} // namespace

int main(int argc, char *argv[])
{
    // Keyboard watching and pasting work through X11 only: under Wayland the
    // application runs in XWayland, and without any X11 display it cannot work.
    if (!canReachX11Display()) {
        std::fputs("Verbatix needs an X11 session, but no X11 display could be reached (is DISPLAY set?).\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Verbatix"));
    QCoreApplication::setApplicationName(QStringLiteral("Verbatix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvenhale.Verbatix"));

    // One instance per user, settled before anything loads: a later start
    // hands its arguments to the running instance and ends.
    auto instance = LocalInstanceChannel::claim(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), QCoreApplication::arguments().mid(1));
    if (instance.role == LocalInstanceChannel::Role::HandedOver) {
        qCInfo(lcStartup) << "Verbatix is already running; handed this start over to it";
        return 0;
    }
    if (instance.role == LocalInstanceChannel::Role::Unreachable) {
        std::fputs("Verbatix cannot tell whether it is already running: see the log.\n", stderr);
        return 1;
    }
    // Nothing acts on a later start yet: there is no window to show and no
    // link handling.
    QObject::connect(instance.channel.get(), &InstanceChannel::argumentsReceived, [](const QStringList &arguments) {
        qCInfo(lcStartup) << "a later start was handed over with" << arguments.size() << "arguments";
    });

    // The tray keeps the application alive without a window.
    QApplication::setQuitOnLastWindowClosed(false);
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());

    PlatformBackends backends = linuxBackends();
    if (!backends.workspace || !backends.pasteboard) {
        std::fputs("Verbatix cannot use this X11 display: it offers no active-window or clipboard access.\n", stderr);
        return 1;
    }
    addSyncDatabase(backends);
    ApplicationServices services(std::move(backends), applicationOptions());
    AutostartLoginItem loginItem = AutostartLoginItem::forCurrentUser();
    const std::unique_ptr<AppDelegateLifecycleCoordinator> coordinator
        = AppDelegateLifecycleCoordinator::live({services, loginItem});

    TerminationSignals signalsToQuit;
    QObject::connect(&signalsToQuit, &TerminationSignals::received, &application, &QCoreApplication::quit);
    const auto flush = [&coordinator] {
        coordinator->flushOnTermination();
        UserDefaults::shared().sync();
    };
    QObject::connect(&application, &QCoreApplication::aboutToQuit, flush);
    // A logout asks to save before the session ends.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, flush);

    PackageManagedUpdater updater;
    VerbatixUpdaterDelegate updaterDelegate([&services] { services.engine().stop(); }, services.libraryFlush());
    updater.setDelegate(&updaterDelegate);
    coordinator->startLifecycle();
    if (!qEnvironmentVariableIsSet("VERBATIX_TEST_HARNESS"))
        updater.start();

    TrayIcon tray(services.engine());
    if (TrayIcon::isAvailable())
        tray.show();
    else
        qCWarning(lcStartup) << "the desktop has no tray; expansion runs without a tray icon";

    [](ApplicationServices &services) -> QCoro::Task<> {
        const bool onboardingDue = co_await InitialLaunch::run(
            {services.snippetStore(), services.settingsStore(), services.engine(), UserDefaults::shared()});
        // There is no onboarding window yet to ask for it.
        if (onboardingDue)
            services.requestAccessibility();
    }(services);
    return application.exec();
}
