#pragma once

#include "app/ApplicationLifecycle.h"
#include "app/ApplicationServices.h"
#include "app/WidgetShellWindows.h"
#include "platform/AccessibilityProvider.h"
#include "platform/KeySynthesizer.h"
#include "platform/OnDeviceModel.h"
#include "platform/Pasteboard.h"
#include "platform/SoundPlayer.h"
#include "platform/Workspace.h"

#include <QStringList>

#include <memory>

class ActivationPolicy;
class InstanceChannel;
class LoginItem;
class Updater;

// What the program's entry chose for the shell besides the back ends.
struct ApplicationShellPlatform
{
    PlatformBackends backends;
    ActivationPolicy &activationPolicy;
    LoginItem &loginItem;
    Updater &updater;
    // Delivers later starts of the program; this process holds the instance.
    InstanceChannel &instance;
    WidgetShellWindows::Factories windows;
};

// The running application over the chosen platform: the services, the
// application lifecycle with its coordinator, the windows with their menus, the
// tray icon, the quit signals and the updater's delegate. Made after the
// QApplication and the single-instance claim, on the main thread.
class ApplicationShell final
{
public:
    ApplicationShell(ApplicationShellPlatform platform, ApplicationOptions options = {});
    ~ApplicationShell();

    ApplicationShell(const ApplicationShell &) = delete;
    ApplicationShell &operator=(const ApplicationShell &) = delete;

    ApplicationServices &services();
    ApplicationLifecycle &lifecycle();
    ShellWindows &windows();

    // Finishes the launch and opens the main window; the links among this
    // start's own arguments then go to the link handler.
    void start(const QStringList &arguments);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
