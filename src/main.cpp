#include "LinuxApplication.h"
#include "LinuxBackends.h"
#include "app/ApplicationShell.h"
#include "app/ExternalAccess.h"
#include "app/LastChanceFlush.h"
#include "app/LifecycleLogging.h"
#include "app/ShellWindowFactories.h"
#include "base/FreedMemory.h"
#include "base/UserDefaults.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/AutostartLoginItem.h"
#include "platform/linux/BootClockSleep.h"
#include "platform/linux/BrokenPipeSignal.h"
#include "platform/linux/GSettingsDesktopPreferences.h"
#include "platform/linux/LibsecretSecretStore.h"
#include "platform/linux/LinuxActivationPolicy.h"
#include "platform/linux/LocalInstanceChannel.h"
#include "platform/linux/PackageManagedUpdater.h"
#include "platform/linux/PostgresCloudDatabase.h"
#include "platform/linux/X11ConnectionLoss.h"
#include "platform/linux/X11Session.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/library/Theme.h"
#include "ui/library/WheelPolicy.h"
#include "ui/panels/ClipboardHistoryWindowController.h"
#include "ui/panels/QuickCreateWindowController.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The sync server. Without a libpq service "verbatix" or a configured
// address it reports no account: sync is then unavailable, not failing.
void addSyncDatabase(PlatformBackends &backends)
{
    static LibsecretSecretStore secrets;
    backends.cloudDatabase = std::make_unique<PostgresCloudDatabase>(PostgresCloudDatabase::Options {
        .resolveConnection = PostgresCloudDatabase::userConfiguration(secrets, UserDefaults::shared())});
    backends.syncSleep = sleepCountingSuspend;
}

// The arguments as the program was given them, before any application
// object exists to decode them (the same decoding it uses).
QStringList startArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the first connection: a peer that has gone (the X server, a
    // log reader) makes a write fail, not the process end.
    makeBrokenPipesWriteErrors();
    // Texts of any size arrive from other programs (links, hand-overs, the
    // session bus): their memory must go back once they are refused.
    FreedMemory::mapLargeBlocksApart();

    // One instance per user, settled before anything loads and before any
    // connection to the display: a start that only hands its arguments to
    // the running instance never becomes an X client, so a burst of link
    // starts cannot use up the X server's client slots.
    auto instance = LocalInstanceChannel::claim(
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), startArguments(argc, argv));
    if (instance.role == LocalInstanceChannel::Role::HandedOver) {
        qCInfo(lcLifecycle) << "Verbatix is already running; handed this start over to it";
        return 0;
    }
    if (instance.role == LocalInstanceChannel::Role::Unreachable) {
        std::fputs("Verbatix cannot tell whether it is already running: see the log.\n", stderr);
        return 1;
    }
    if (instance.role == LocalInstanceChannel::Role::NotTaken) {
        std::fputs("Verbatix is already running but did not take this start's request: see the log.\n", stderr);
        return 1;
    }

    // Keyboard watching and pasting work through X11 only: under Wayland the
    // application runs in XWayland, and without any X11 display it cannot work.
    if (!canReachX11Display()) {
        std::fputs("Verbatix needs an X11 session, but no X11 display could be reached (is DISPLAY set?).\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");

    LinuxApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Verbatix"));
    QCoreApplication::setApplicationName(QStringLiteral("Verbatix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvenhale.Verbatix"));
    // Later starts wait for this, retrying, while the program starts up.
    instance.channel->listen();
    // Without the options Qt takes for itself.
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    // The tray keeps the application alive without a window.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::unique_ptr<QObject> readableSecondaryText = Theme::keepSecondaryTextReadable();
    const std::unique_ptr<QObject> wheelForFocusedControls = WheelPolicy::keepWheelForFocusedControls();
    KeyboardLayout::setCurrent(XkbKeyboardLayout::fromServer());

    GSettingsDesktopPreferences desktopPreferences;
    DesktopPreferences::setShared(&desktopPreferences);

    PlatformBackends backends = linuxBackends();
    if (!backends.workspace || !backends.pasteboard) {
        std::fputs("Verbatix cannot use this X11 display: it offers no active-window or clipboard access.\n", stderr);
        return 1;
    }
    addSyncDatabase(backends);

    LinuxActivationPolicy activationPolicy;
    AutostartLoginItem loginItem = AutostartLoginItem::forCurrentUser();
    PackageManagedUpdater updater;
    ApplicationShell shell(
        {
            .backends = std::move(backends),
            .activationPolicy = activationPolicy,
            .loginItem = loginItem,
            .updater = updater,
            .instance = *instance.channel,
            .windows = shellWindowFactories({loginItem, updater}),
        },
        ApplicationOptions::fromEnvironment());
    // The X server going away must not cost the library.
    installX11ConnectionLossHandler(&LastChanceFlush::runOnce);

    // verbatix: links, from this start and from later ones, and the actions
    // on the session bus.
    ExternalAccess external(shell.services(),
        {
            .presentQuickCreate
            = [&shell](const QuickCreatePrefill &prefill) { shell.services().quickCreate().show(prefill); },
            .presentMainWindow = [&shell] { shell.windows().showMainWindow(); },
            .presentQuickSearch =
                [&shell](const QString &query) {
                    QuickSearchWindowController &quickSearch = shell.services().quickSearch();
                    quickSearch.show();
                    quickSearch.viewModel().setSearchText(query);
                    quickSearch.viewModel().performSearch();
                },
            .presentClipboardHistory = [] { ClipboardHistoryWindowController::shared()->showPanel(); },
        },
        QDBusConnection::sessionBus());
    shell.lifecycle().setURLHandler([&external](const QList<QUrl> &urls) { external.openLinks(urls); });
    external.startBusActions();

    shell.start(arguments);
    return application.exec();
}
