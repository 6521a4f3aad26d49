#pragma once

#include "app/InitialLaunch.h"
#include "app/LibraryFlush.h"

#include "model/AppSettings.h"
#include "model/Snippet.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ActivationPolicy;
class ApplicationServices;
class LoginItem;

// What the application does at launch, on activation, on a change pushed by
// the sync server and at termination. It reaches every collaborator through
// its Dependencies, so that tests can hand it call-logging fakes; live() wires
// the running program's services. Lives on the main thread.
class LifecycleCoordinator final : public QObject
{
    Q_OBJECT

public:
    // Each field does nothing (or answers "no", "empty") until it is set.
    struct Dependencies
    {
        std::function<AppSettings()> currentSettings = [] { return AppSettings(); };
        // Calls `onChange` after every change of the settings while `context` lives.
        std::function<void(QObject *context, std::function<void()> onChange)> observeSettings
            = [](QObject *, std::function<void()>) {};
        // Ends once the settings file has been read (or failed to be).
        std::function<QCoro::Task<>()> whenSettingsHydrated = []() -> QCoro::Task<> { co_return; };
        std::function<bool()> launchAtLoginIsEnabled = [] { return false; };
        std::function<void(bool)> setLaunchAtLoginEnabled = [](bool) {};

        // The window controllers and the two shortcut monitors, kept for the
        // life of the program.
        std::function<std::vector<std::shared_ptr<QObject>>()> initializeWindowControllers
            = [] { return std::vector<std::shared_ptr<QObject>>(); };
        // Starts watching the clipboard; gives the service to keep, if any.
        std::function<std::shared_ptr<QObject>()> startClipboardHistory = [] { return std::shared_ptr<QObject>(); };
        std::function<void(std::function<void()> handler)> setQuickSearchHotkeyHandler = [](std::function<void()>) {};
        std::function<void(std::function<void(const Snippet &)> handler)> setSnippetHotkeyHandler
            = [](std::function<void(const Snippet &)>) {};
        std::function<void()> showQuickSearchWindow = [] {};
        std::function<QCoro::Task<>(Snippet)> activateSnippet = [](Snippet) -> QCoro::Task<> { co_return; };

        std::function<bool()> accessibilityIsEnabled = [] { return false; };
        // Calls `onChange` after every change of the accessibility grant while `context` lives.
        std::function<void(QObject *context, std::function<void()> onChange)> observeAccessibility
            = [](QObject *, std::function<void()>) {};
        std::function<void()> startQuickSearchHotkeyMonitoring = [] {};
        std::function<void()> stopQuickSearchHotkeyMonitoring = [] {};
        std::function<void()> startSnippetHotkeyMonitoring = [] {};
        std::function<void()> stopSnippetHotkeyMonitoring = [] {};
        // Stops a running engine and starts it again; a paused one stays paused.
        std::function<void()> restartExpansion = [] {};

        std::function<QCoro::Task<>()> performSync = []() -> QCoro::Task<> { co_return; };
        std::function<void()> startPeriodicSync = [] {};
        std::function<QCoro::Task<>(bool)> handleSyncSettingChanged = [](bool) -> QCoro::Task<> { co_return; };
        std::function<QCoro::Task<>()> handleRemoteSyncNotification = []() -> QCoro::Task<> { co_return; };

        LibraryFlush library;
        std::function<void(const QString &description)> logTerminationFlushFailure = [](const QString &) {};
    };

    // What live() wires besides the shared services.
    struct LiveCollaborators
    {
        ApplicationServices &services;
        LoginItem &loginItem;
    };

    static constexpr std::chrono::milliseconds defaultAccessibilitySettleDelay {50};

    explicit LifecycleCoordinator(Dependencies dependencies,
        std::chrono::milliseconds accessibilitySettleDelay = defaultAccessibilitySettleDelay,
        QObject *parent = nullptr);
    ~LifecycleCoordinator() override;

    // The coordinator over the running program's services.
    static std::unique_ptr<LifecycleCoordinator> live(LiveCollaborators collaborators);
    // The record live() fills; also the flush the update delegate runs.
    static Dependencies liveDependencies(LiveCollaborators collaborators);

    const Dependencies &dependencies() const { return m_dependencies; }

    // The window controllers, the shortcut handlers and monitors and the
    // grant observation, at once; then, once this has returned, the launch at
    // login check and the sync start, each after the settings have loaded.
    void startLifecycle();
    // Safe to call again: the observation of the grant is renewed.
    void configureSnippetHotkeysAndObservation();
    void handleDidBecomeActive();
    void handleRemoteNotification();

    static InitialLaunchPlan initialLaunchPlan(bool hasLaunchedBefore, bool isExpansionRunning)
    {
        return InitialLaunchPlan::compute(hasLaunchedBefore, isExpansionRunning);
    }

    // --- Windows, termination, relaunch ---
    // Whether a window is shown that a user works in: visible, titled, not a panel.
    static bool hasVisibleMainWindow();
    // Regular while `showInDock` is on or a main window is visible, else an
    // accessory; switching to regular activates the program.
    static void updateActivationPolicy(const AppSettings &settings, ActivationPolicy &policy);
    // Brings the first window called "main" or titled "Verbatix" forward.
    // True when the caller must open one (or the windows were visible).
    static bool showMainWindow(bool hasVisibleWindows);
    // Writes the library files synchronously; see LibraryFlush.
    void flushOnTermination();
    // Starts a helper that starts this executable again once this process
    // has ended, then asks the application to quit. A helper that cannot be
    // started is logged and the program keeps running: quitting would leave
    // no copy of it. Returns whether the relaunch is under way.
    static bool relaunchApplication();
    // The helper's program and arguments: nothing is spliced into the script.
    static QStringList relaunchArguments(qint64 processId, const QString &executable);

private:
    static QCoro::Task<> matchLaunchAtLogin(Dependencies dependencies);
    static QCoro::Task<> startSync(QPointer<LifecycleCoordinator> self);
    void observeSyncSetting();
    void syncSettingChanged(bool enabled);
    void accessibilityChanged();
    void accessibilitySettled();

    Dependencies m_dependencies;
    std::vector<std::shared_ptr<QObject>> m_retainedStartupObjects;
    // Ends the observation of the sync setting when replaced.
    std::unique_ptr<QObject> m_syncSettingSubscription;
    bool m_lastSyncSetting = false;
    bool m_hasInitializedSyncService = false;
    // The grant is observed once; a change is handled after the settle
    // delay, and only then is the next change observed.
    std::unique_ptr<QObject> m_accessibilitySubscription;
    bool m_isObservingAccessibility = false;
    QTimer m_accessibilitySettle;
};
