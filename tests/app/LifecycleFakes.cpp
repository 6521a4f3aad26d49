#include "LifecycleFakes.h"

LifecycleCoordinator::Dependencies CallLoggingDependencies::make()
{
    LifecycleCoordinator::Dependencies d;
    QStringList *log = &calls;
    FakeSettingsSource *settings = &source;
    const auto logged = [log](const char *name) { return [log, name] { log->append(QLatin1StringView(name)); }; };

    d.currentSettings = [settings] { return settings->value; };
    d.observeSettings = [settings](QObject *context, std::function<void()> onChange) {
        QObject::connect(settings, &FakeSettingsSource::changed, context, std::move(onChange));
    };
    d.whenSettingsHydrated = [log]() -> QCoro::Task<> {
        log->append(QStringLiteral("whenSettingsHydrated"));
        co_return;
    };
    d.launchAtLoginIsEnabled = [this] { return launchAtLoginRegistered; };
    d.setLaunchAtLoginEnabled = [log](bool enabled) {
        log->append(QStringLiteral("setLaunchAtLoginEnabled(%1)").arg(enabled ? u"true" : u"false"));
    };
    d.initializeWindowControllers = [log] {
        log->append(QStringLiteral("initializeWindowControllers"));
        return std::vector<std::shared_ptr<QObject>>();
    };
    d.startClipboardHistory = [log] {
        log->append(QStringLiteral("startClipboardHistory"));
        return std::shared_ptr<QObject>();
    };
    d.setQuickSearchHotkeyHandler
        = [log](std::function<void()>) { log->append(QStringLiteral("setQuickSearchHotkeyHandler")); };
    d.setSnippetHotkeyHandler
        = [log](std::function<void(const Snippet &)>) { log->append(QStringLiteral("setSnippetHotkeyHandler")); };
    d.accessibilityIsEnabled = [settings] { return settings->accessibility; };
    d.observeAccessibility = [settings](QObject *context, std::function<void()> onChange) {
        QObject::connect(settings, &FakeSettingsSource::accessibilityChanged, context, std::move(onChange));
    };
    d.startQuickSearchHotkeyMonitoring = logged("startQuickSearchHotkeyMonitoring");
    d.stopQuickSearchHotkeyMonitoring = logged("stopQuickSearchHotkeyMonitoring");
    d.startSnippetHotkeyMonitoring = logged("startSnippetHotkeyMonitoring");
    d.stopSnippetHotkeyMonitoring = logged("stopSnippetHotkeyMonitoring");
    d.restartExpansion = logged("restartExpansion");
    d.performSync = [log]() -> QCoro::Task<> {
        log->append(QStringLiteral("performSync"));
        co_return;
    };
    d.startPeriodicSync = logged("startPeriodicSync");
    d.handleSyncSettingChanged = [log](bool enabled) -> QCoro::Task<> {
        log->append(QStringLiteral("handleSyncSettingChanged(%1)").arg(enabled ? u"true" : u"false"));
        co_return;
    };
    d.handleRemoteSyncNotification = [log]() -> QCoro::Task<> {
        log->append(QStringLiteral("handleRemoteSyncNotification"));
        co_return;
    };

    const auto failing = [this](LibraryFlush::Step step) -> std::optional<QString> {
        if (failingWrite == step)
            return QStringLiteral("disk full");
        return std::nullopt;
    };
    d.library.cancelPendingSaves = logged("cancelPendingSaves");
    d.library.snippetsSnapshot = [log] {
        log->append(QStringLiteral("snippetsSnapshot"));
        return std::optional(QList<Snippet>());
    };
    d.library.groupsSnapshot = [log] {
        log->append(QStringLiteral("groupsSnapshot"));
        return std::optional(QList<SnippetGroup>());
    };
    d.library.settingsSnapshot = [log] {
        log->append(QStringLiteral("settingsSnapshot"));
        return std::optional(AppSettings());
    };
    d.library.snippetVersionsSnapshot = [log] {
        log->append(QStringLiteral("snippetVersionsSnapshot"));
        return std::optional(QList<SnippetVersion>());
    };
    d.library.saveSnippets = [log, failing](const QList<Snippet> &) {
        log->append(QStringLiteral("saveSnippets"));
        return failing(LibraryFlush::Step::Snippets);
    };
    d.library.saveGroups = [log, failing](const QList<SnippetGroup> &) {
        log->append(QStringLiteral("saveGroups"));
        return failing(LibraryFlush::Step::Groups);
    };
    d.library.saveSettings = [log, failing](const AppSettings &) {
        log->append(QStringLiteral("saveSettings"));
        return failing(LibraryFlush::Step::Settings);
    };
    d.library.saveSnippetVersions = [log, failing](const QList<SnippetVersion> &) {
        log->append(QStringLiteral("saveSnippetVersions"));
        return failing(LibraryFlush::Step::SnippetVersions);
    };
    d.library.flushOtherStores = logged("flushOtherStores");
    d.logTerminationFlushFailure = [log](const QString &description) {
        log->append(QStringLiteral("logTerminationFlushFailure(%1)").arg(description));
    };
    return d;
}
