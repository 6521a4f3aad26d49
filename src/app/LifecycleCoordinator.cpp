#include "app/LifecycleCoordinator.h"

#include <QCoreApplication>

namespace {

// The closures are copied into each task's frame, so that a task outlives
// neither them nor, for capturing closures, their captures.
QCoro::Task<> awaitCall(std::function<QCoro::Task<>()> call)
{
    QCoro::Task<> running = call();
    co_await std::move(running);
}

QCoro::Task<> awaitCall(std::function<QCoro::Task<>(bool)> call, bool value)
{
    QCoro::Task<> running = call(value);
    co_await std::move(running);
}

QCoro::Task<> awaitActivation(std::function<QCoro::Task<>(Snippet)> activate, Snippet snippet)
{
    QCoro::Task<> running = activate(std::move(snippet));
    co_await std::move(running);
}

} // namespace

LifecycleCoordinator::LifecycleCoordinator(
    Dependencies dependencies, std::chrono::milliseconds accessibilitySettleDelay, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    m_accessibilitySettle.setSingleShot(true);
    m_accessibilitySettle.setInterval(accessibilitySettleDelay);
    connect(&m_accessibilitySettle, &QTimer::timeout, this, &LifecycleCoordinator::accessibilitySettled);
}

LifecycleCoordinator::~LifecycleCoordinator() = default;

void LifecycleCoordinator::startLifecycle()
{
    m_retainedStartupObjects = m_dependencies.initializeWindowControllers();
    if (std::shared_ptr<QObject> clipboardHistory = m_dependencies.startClipboardHistory())
        m_retainedStartupObjects.push_back(std::move(clipboardHistory));
    m_dependencies.setQuickSearchHotkeyHandler([show = m_dependencies.showQuickSearchWindow] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
    });
    if (m_dependencies.accessibilityIsEnabled())
        m_dependencies.startQuickSearchHotkeyMonitoring();
    configureSnippetHotkeysAndObservation();

    // Both tasks begin once this has returned, after everything above.
    QTimer::singleShot(0, this, [this] {
        matchLaunchAtLogin(m_dependencies);
        const QPointer<LifecycleCoordinator> self(this);
        startSync(self);
    });
}

QCoro::Task<> LifecycleCoordinator::matchLaunchAtLogin(Dependencies dependencies)
{
    QCoro::Task<> hydrated = dependencies.whenSettingsHydrated();
    co_await std::move(hydrated);
    const bool wanted = dependencies.currentSettings().launchAtLogin;
    if (dependencies.launchAtLoginIsEnabled() != wanted)
        dependencies.setLaunchAtLoginEnabled(wanted);
}

QCoro::Task<> LifecycleCoordinator::startSync(QPointer<LifecycleCoordinator> self)
{
    if (!self)
        co_return;
    // Copies: the coordinator may go while the task waits.
    const Dependencies dependencies = self->m_dependencies;
    QCoro::Task<> hydrated = dependencies.whenSettingsHydrated();
    co_await std::move(hydrated);
    if (!self)
        co_return;
    if (dependencies.currentSettings().syncEnabled) {
        self->m_hasInitializedSyncService = true;
        QCoro::Task<> syncing = dependencies.performSync();
        co_await std::move(syncing);
        dependencies.startPeriodicSync();
        if (!self)
            co_return;
    }
    self->observeSyncSetting();
}

void LifecycleCoordinator::observeSyncSetting()
{
    // The value current now is the baseline: only later changes count.
    m_lastSyncSetting = m_dependencies.currentSettings().syncEnabled;
    m_syncSettingSubscription = std::make_unique<QObject>();
    m_dependencies.observeSettings(m_syncSettingSubscription.get(), [this] {
        const bool enabled = m_dependencies.currentSettings().syncEnabled;
        if (enabled == m_lastSyncSetting)
            return;
        m_lastSyncSetting = enabled;
        syncSettingChanged(enabled);
    });
}

void LifecycleCoordinator::syncSettingChanged(bool enabled)
{
    if (enabled)
        m_hasInitializedSyncService = true;
    else if (!m_hasInitializedSyncService)
        return; // sync never started in this run: nothing to stop
    awaitCall(m_dependencies.handleSyncSettingChanged, enabled);
}

void LifecycleCoordinator::configureSnippetHotkeysAndObservation()
{
    m_dependencies.setSnippetHotkeyHandler(
        [activate = m_dependencies.activateSnippet](const Snippet &snippet) { awaitActivation(activate, snippet); });
    if (m_dependencies.accessibilityIsEnabled())
        m_dependencies.startSnippetHotkeyMonitoring();
    m_accessibilitySettle.stop();
    if (!m_accessibilitySubscription) {
        m_accessibilitySubscription = std::make_unique<QObject>();
        m_dependencies.observeAccessibility(m_accessibilitySubscription.get(), [this] { accessibilityChanged(); });
    }
    m_isObservingAccessibility = true;
}

void LifecycleCoordinator::accessibilityChanged()
{
    // A change during the settle delay is not handled by itself: the
    // pending handling reads the grant as it is when the delay ends.
    if (!m_isObservingAccessibility)
        return;
    m_isObservingAccessibility = false;
    m_accessibilitySettle.start();
}

void LifecycleCoordinator::accessibilitySettled()
{
    if (m_dependencies.accessibilityIsEnabled()) {
        m_dependencies.startQuickSearchHotkeyMonitoring();
        m_dependencies.startSnippetHotkeyMonitoring();
    } else {
        m_dependencies.stopQuickSearchHotkeyMonitoring();
        m_dependencies.stopSnippetHotkeyMonitoring();
    }
    m_dependencies.restartExpansion();
    m_isObservingAccessibility = true;
}

void LifecycleCoordinator::handleDidBecomeActive()
{
    if (m_dependencies.currentSettings().syncEnabled)
        awaitCall(m_dependencies.performSync);
}

void LifecycleCoordinator::handleRemoteNotification()
{
    if (m_dependencies.currentSettings().syncEnabled)
        awaitCall(m_dependencies.handleRemoteSyncNotification);
}

void LifecycleCoordinator::flushOnTermination()
{
    m_dependencies.library.run([this](LibraryFlush::Step, const QString &description) {
        m_dependencies.logTerminationFlushFailure(description);
    });
}
