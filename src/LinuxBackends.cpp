#include "LinuxBackends.h"

#include "app/LifecycleLogging.h"
#include "platform/linux/AtspiAccessibilityProvider.h"
#include "platform/linux/CanberraSoundPlayer.h"
#include "platform/linux/LibsecretSecretStore.h"
#include "platform/linux/LinuxOnDeviceModel.h"
#include "platform/linux/LinuxScriptServiceConnection.h"
#include "platform/linux/X11HotkeyGrabber.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11PointerClickMonitor.h"
#include "platform/linux/X11UserKeyboardHold.h"
#include "platform/linux/X11Workspace.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Next to the executable in a build folder, in the data folder once installed.
QDir soundsFolder()
{
    const QDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/sounds"));
    if (beside.exists())
        return beside;
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/verbatix/sounds"));
}
} // namespace

PlatformBackends linuxBackends()
{
    PlatformBackends backends;
    backends.accessibility = std::make_unique<AtspiAccessibilityProvider>();
    backends.workspace = X11Workspace::create();
    // Keys and clicks come from one recording, so that a click is seen
    // between the keys it was made between.
    const std::shared_ptr<X11InputRecording> input = X11InputRecording::create();
    backends.keyTaps = [input]() -> std::unique_ptr<KeyEventTap> { return X11KeyEventTap::create(input); };
    backends.pasteboard = X11Pasteboard::create();
    backends.keys = X11KeySynthesizer::create();
    if (!backends.keys)
        qCWarning(lcLifecycle) << "the display cannot synthesise keys (no XTEST): snippets can only be copied";
    backends.keyboardHold = X11UserKeyboardHold::create();
    backends.sounds = std::make_unique<CanberraSoundPlayer>(soundsFolder());
    backends.pointerClicks = [input](std::function<void()> onClick) -> std::unique_ptr<PointerClickMonitor> {
        return X11PointerClickMonitor::start(input, std::move(onClick));
    };
    backends.scripts = LinuxScriptServiceConnection::connector();
    backends.onDeviceModel = std::make_unique<LinuxOnDeviceModel>();
    backends.secrets = std::make_unique<LibsecretSecretStore>();
    backends.hotkeys = X11HotkeyGrabber::create();
    return backends;
}
