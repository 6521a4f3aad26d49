#include "app/LifecycleCoordinator.h"

#include "app/LifecycleLogging.h"
#include "app/WindowActivation.h"
#include "platform/ActivationPolicy.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

namespace {

// A window the user works in, as opposed to a panel, a tool window or a popup.
bool isMainCapable(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace

bool LifecycleCoordinator::hasVisibleMainWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [](const QWidget *window) { return window->isVisible() && isMainCapable(window); });
}

void LifecycleCoordinator::updateActivationPolicy(const AppSettings &settings, ActivationPolicy &policy)
{
    const ActivationPolicy::Policy wanted = settings.showInDock || hasVisibleMainWindow()
        ? ActivationPolicy::Policy::Regular
        : ActivationPolicy::Policy::Accessory;
    if (policy.policy() == wanted)
        return;
    policy.setPolicy(wanted);
    if (wanted == ActivationPolicy::Policy::Regular)
        policy.activateIgnoringOtherApps();
}

bool LifecycleCoordinator::showMainWindow(bool hasVisibleWindows)
{
    if (hasVisibleWindows)
        return true;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1StringView("main")
            || window->windowTitle() == QLatin1StringView("Verbatix")) {
            bringWindowForward(*window);
            return false;
        }
    }
    return true;
}

QStringList LifecycleCoordinator::relaunchArguments(qint64 processId, const QString &executable)
{
    // The process id and the path travel as the script's own arguments, so
    // no character of the path can change what the shell runs.
    return {QStringLiteral("-c"), QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\""),
        QStringLiteral("sh"), QString::number(processId), executable};
}

bool LifecycleCoordinator::relaunchApplication()
{
    const QStringList arguments
        = relaunchArguments(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath());
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments)) {
        qCWarning(lcLifecycle) << "could not start the relaunch helper; Verbatix keeps running";
        return false;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}
