#include "app/ApplicationServices.h"

#include "app/EngineExpansionActivity.h"
#include "app/HotkeyCollisionRegistry.h"
#include "app/HotkeyMonitor.h"
#include "app/SnippetHotkeyMonitor.h"
#include "base/FreedMemory.h"
#include "base/NotificationBus.h"
#include "base/UserDefaults.h"
#include "clipboard/ClipboardHistoryCipher.h"
#include "clipboard/ClipboardHistoryPersistenceWriter.h"
#include "clipboard/ClipboardHistoryService.h"
#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/SnippetCache.h"
#include "expansion/TextInserter.h"
#include "macros/MacroEvaluator.h"
#include "platform/AccessibilityProvider.h"
#include "platform/CloudDatabase.h"
#include "platform/DesktopPreferences.h"
#include "platform/KeySynthesizer.h"
#include "platform/OnDeviceModel.h"
#include "platform/Pasteboard.h"
#include "platform/SecretStore.h"
#include "platform/SoundPlayer.h"
#include "platform/Workspace.h"
#include "providers/AIService.h"
#include "providers/JavaScriptRunner.h"
#include "storage/KeychainHelper.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "sync/SyncService.h"
#include "ui/panels/ClipboardHistoryWindowController.h"
#include "ui/panels/ExpansionNotificationWindowController.h"
#include "ui/panels/FillInWindowController.h"
#include "ui/panels/QuickCreateWindowController.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QFileInfo>
#include <QTimer>

namespace {

// Long enough for the work that a load or a save sets off on the main thread
// (the index, the views' lists) to have ended, so that one release follows
// the whole burst.
constexpr std::chrono::milliseconds freedMemoryDelay {250};

std::optional<QString> failure(const std::optional<StorageError> &error)
{
    if (!error)
        return std::nullopt;
    return error->description;
}

// Where the back ends offer no keyring: every question is unanswered.
class NoSecretStore final : public SecretStore
{
public:
    ReadResult read(const QString &, const QString &) override { return unavailable(); }
    std::optional<Failure> write(const QString &, const QString &, const QByteArray &) override
    {
        return unavailable();
    }
    std::optional<Failure> remove(const QString &, const QString &) override { return unavailable(); }

private:
    static Failure unavailable() { return {0, QStringLiteral("no keyring")}; }
};

} // namespace

ApplicationOptions ApplicationOptions::fromEnvironment()
{
    ApplicationOptions options;
    bool valid = false;
    const int saveDelay = qEnvironmentVariableIntValue("VERBATIX_SAVE_DELAY_MS", &valid);
    if (valid && saveDelay >= 0)
        options.saveDelay = std::chrono::milliseconds(saveDelay);
    return options;
}

// Members in the order of creation; they go in reverse.
struct ApplicationServices::Private
{
    Private(PlatformBackends platform, ApplicationOptions applicationOptions)
        : backends(std::move(platform))
        , options(applicationOptions)
    { }

    PlatformBackends backends;
    ApplicationOptions options;
    SnippetStoreDiskFiles files {PersistenceService::shared(), SnippetImageStore::shared()};
    SnippetVersionStore versions {files, SnippetVersionStoreOptions {.saveDelay = options.saveDelay}};
    SettingsStore &settings = SettingsStore::shared();
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<AbbreviationDetector> detector;
    std::unique_ptr<TextInserter> inserter;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<JavaScriptRunner> scripts;
    std::unique_ptr<MacroEvaluator> evaluator;
    std::unique_ptr<KeychainHelper> keychain;
    std::unique_ptr<ClipboardHistoryCipher> historyCipher;
    std::unique_ptr<ClipboardHistoryPersistenceWriter> historyWriter;
    std::unique_ptr<ClipboardHistoryService> clipboardHistory;
    std::unique_ptr<ClipboardHistoryWindowController> clipboardPanel;
    std::unique_ptr<ExpansionNotificationWindowController> notifications;
    std::unique_ptr<ExpansionEngine> engine;
    std::unique_ptr<FillInWindowController> fillInPanel;
    std::unique_ptr<QuickSearchWindowController> quickSearch;
    std::unique_ptr<QuickCreateWindowController> quickCreate;
    std::unique_ptr<EngineExpansionActivity> quickSearchWaits;
    std::unique_ptr<HotkeyMonitor> quickSearchHotkeys;
    std::unique_ptr<SnippetHotkeyMonitor> snippetHotkeys;
    std::unique_ptr<SyncService> sync;
    QTimer freedMemoryRelease;
};

ApplicationServices::ApplicationServices(PlatformBackends backends, ApplicationOptions options)
    : d(std::make_unique<Private>(std::move(backends), options))
{
    PlatformBackends &platform = d->backends;
    SnippetVersionStore::setShared(&d->versions);
    d->store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
        .files = d->files,
        .index = SnippetCache::shared(),
        .versions = d->versions,
        .isSyncEnabled = [this] { return d->settings.settings().syncEnabled; },
        .prewarmRegexCache =
            [this](const QList<Snippet> &snippets) {
                if (d->detector)
                    d->detector->prewarmRegexCache(snippets);
            },
        .saveDelay = d->options.saveDelay,
    });
    SnippetStore::setShared(d->store.get());
    // The load and every save of a large library copy it on a worker thread.
    d->freedMemoryRelease.setSingleShot(true);
    d->freedMemoryRelease.setInterval(freedMemoryDelay);
    QObject::connect(&d->freedMemoryRelease, &QTimer::timeout, [] { FreedMemory::returnToSystem(); });
    for (auto workEnded : {&SnippetStore::hydrationFinished, &SnippetStore::filesSaved})
        QObject::connect(d->store.get(), workEnded, &d->freedMemoryRelease, qOverload<>(&QTimer::start));

    d->accessibility = std::make_unique<AccessibilityService>(*platform.accessibility);
    AccessibilityService::setShared(d->accessibility.get());
    d->monitor = std::make_unique<KeyboardMonitor>(*d->accessibility, platform.keyTaps);
    KeyboardMonitor::setShared(d->monitor.get());
    // A grab is told only once the keys typed before it have been judged.
    platform.workspace->setCatchUpOnKeysBeforeGrab([monitor = d->monitor.get()] { monitor->drain(); });
    d->detector = std::make_unique<AbbreviationDetector>(AbbreviationDetector::Collaborators {
        *d->store, d->settings, *d->accessibility, *platform.workspace, SnippetCache::shared()});
    AbbreviationDetector::setShared(d->detector.get());
    d->inserter = std::make_unique<TextInserter>(
        TextInserter::Collaborators {*platform.pasteboard, platform.keys.get(), platform.workspace.get(),
            d->accessibility.get(), d->monitor.get(), platform.keyboardHold.get(), platform.pointerClicks},
        std::make_unique<SteadyInsertionPacer>());
    TextInserter::setShared(d->inserter.get());

    d->ai = std::make_unique<AIService>(*platform.onDeviceModel);
    AIService::setShared(d->ai.get());
    // Read off the main thread: Qt's own read of another program's clipboard
    // waits up to five seconds on it for an owner that does not answer (a
    // stopped process).
    const auto clipboardText = [pasteboard = platform.pasteboard.get()] {
        return plainTextInBackground(*pasteboard, Pasteboard::Selection::clipboard);
    };
    d->scripts = std::make_unique<JavaScriptRunner>(platform.scripts, clipboardText);
    JavaScriptRunner::setShared(d->scripts.get());
    d->evaluator = std::make_unique<MacroEvaluator>(MacroEvaluator::Services {
        .values = {.clipboardText = clipboardText,
            .selectedText =
                [accessibility = d->accessibility.get(), workspace = platform.workspace.get()] {
                    return accessibility->selectedText(workspace->frontmostApplication());
                },
            .scriptRunner = d->scripts.get()},
        .ai = d->ai.get(),
        .settings = [this] { return d->settings.settings(); },
    });

    startClipboardHistory();
    d->notifications = std::make_unique<ExpansionNotificationWindowController>(*platform.workspace,
        ExpansionNotificationTiming {}, [] { return DesktopPreferences::shared().reduceTransparency(); });
    noticeClipboardTextsCopiedInstead();
    d->engine = std::make_unique<ExpansionEngine>(ExpansionEngine::Collaborators {
        .accessibility = *d->accessibility,
        .keyboardMonitor = *d->monitor,
        .detector = *d->detector,
        .inserter = *d->inserter,
        .snippetStore = *d->store,
        .settingsStore = d->settings,
        .workspace = *platform.workspace,
        .pasteboard = *platform.pasteboard,
        .evaluator = *d->evaluator,
        .scriptRunner = *d->scripts,
        .imageFiles = d->files,
        .sounds = *platform.sounds,
        .pointerClicks = platform.pointerClicks,
        .notifier = d->notifications.get(),
        .clipboardHistory = d->clipboardHistory.get(),
        .clipboardText = clipboardText,
    });
    ExpansionEngine::setShared(d->engine.get());
    d->fillInPanel = std::make_unique<FillInWindowController>(d->engine->fillInViewModel(), *platform.workspace);
    ExpansionEngine *engine = d->engine.get();
    d->quickSearch = std::make_unique<QuickSearchWindowController>(QuickSearchWindowController::Collaborators {
        .store = *d->store,
        .accessibility = *d->accessibility,
        .workspace = *platform.workspace,
        .activateSnippet = [engine](Snippet snippet) { return engine->activateSnippet(std::move(snippet)); },
        .copySnippet = [engine](Snippet snippet) { return engine->copyChosenSnippet(std::move(snippet)); },
    });
    d->quickCreate = std::make_unique<QuickCreateWindowController>(QuickCreateWindowController::Collaborators {
        *d->store, *platform.workspace, DesktopPreferences::shared().reduceTransparency()});
    QuickCreateWindowController::setShared(d->quickCreate.get());
    if (platform.hotkeys) {
        HotkeyCollisionRegistry &registry = HotkeyCollisionRegistry::shared();
        d->quickSearchWaits = std::make_unique<EngineExpansionActivity>(*engine);
        d->quickSearchHotkeys
            = std::make_unique<HotkeyMonitor>(HotkeyMonitor::Collaborators {.grabber = *platform.hotkeys,
                .registry = registry,
                .settings = d->settings,
                .accessibility = *d->accessibility,
                .keyTaps = platform.keyTaps,
                .catchUpOnTyping = [monitor = d->monitor.get()] { monitor->drain(); },
                .expansions = d->quickSearchWaits.get()});
        HotkeyMonitor::setShared(d->quickSearchHotkeys.get());
        d->snippetHotkeys = std::make_unique<SnippetHotkeyMonitor>(SnippetHotkeyMonitor::Collaborators {
            *platform.hotkeys, registry, *d->store, *d->accessibility, NotificationBus::shared()});
    }

    if (platform.cloudDatabase) {
        d->sync = std::make_unique<SyncService>(SyncService::Collaborators {
            .store = *d->store,
            .database = *platform.cloudDatabase,
            .isSyncEnabled = [this] { return d->settings.settings().syncEnabled; },
            .sleep = platform.syncSleep,
            .readImage = [this](const QUuid &id) { return d->files.readImage(id); },
            .imageFileExists = [](const QUuid &id) { return QFileInfo::exists(SnippetImageStore::filePath(id)); },
            .defaults = nullptr,
            .journalPath = QString(),
        });
        SyncService::setShared(d->sync.get());
        d->store->setSyncHook(d->sync.get());
    }
}

std::optional<QByteArray> ApplicationServices::snippetImage(const QUuid &snippetId)
{
    return d->files.readImage(snippetId);
}

void ApplicationServices::requestAccessibility()
{
    if (!d->accessibility->isAccessibilityEnabled())
        d->accessibility->requestAccess();
}

ApplicationServices::~ApplicationServices()
{
    if (d->sync) {
        d->sync->flushOutbox();
        d->store->setSyncHook(&SnippetStoreSyncHook::none());
        SyncService::setShared(nullptr);
        d->sync.reset();
    }
    d->snippetHotkeys.reset();
    HotkeyMonitor::setShared(nullptr);
    d->quickSearchHotkeys.reset();
    d->quickSearchWaits.reset();
    d->quickSearch.reset();
    d->quickCreate.reset();
    ExpansionEngine::setShared(nullptr);
    d->engine.reset();
    d->fillInPanel.reset();
    d->backends.workspace->setCatchUpOnKeysBeforeGrab(nullptr);
}

SnippetStore &ApplicationServices::snippetStore()
{
    return *d->store;
}

SettingsStore &ApplicationServices::settingsStore()
{
    return d->settings;
}

AccessibilityService &ApplicationServices::accessibility()
{
    return *d->accessibility;
}

ExpansionEngine &ApplicationServices::engine()
{
    return *d->engine;
}

Workspace &ApplicationServices::workspace()
{
    return *d->backends.workspace;
}

Pasteboard &ApplicationServices::pasteboard()
{
    return *d->backends.pasteboard;
}

TextInserter &ApplicationServices::inserter()
{
    return *d->inserter;
}

MacroEvaluator &ApplicationServices::evaluator()
{
    return *d->evaluator;
}

JavaScriptRunner &ApplicationServices::scriptRunner()
{
    return *d->scripts;
}

SnippetVersionStore &ApplicationServices::versionStore()
{
    return d->versions;
}

SyncService *ApplicationServices::syncService()
{
    return d->sync.get();
}

CloudDatabase *ApplicationServices::cloudDatabase()
{
    return d->backends.cloudDatabase.get();
}

QuickSearchWindowController &ApplicationServices::quickSearch()
{
    return *d->quickSearch;
}

QuickCreateWindowController &ApplicationServices::quickCreate()
{
    return *d->quickCreate;
}

HotkeyMonitor *ApplicationServices::quickSearchHotkeys()
{
    return d->quickSearchHotkeys.get();
}

SnippetHotkeyMonitor *ApplicationServices::snippetHotkeys()
{
    return d->snippetHotkeys.get();
}

void ApplicationServices::restartExpansion()
{
    const bool wasRunning = d->engine->isRunning();
    d->engine->stop();
    if (wasRunning)
        d->engine->start();
}

void ApplicationServices::startClipboardHistory()
{
    PlatformBackends &platform = d->backends;
    // Without a keyring the history file cannot be sealed: it is neither
    // read nor written.
    const bool hasKeyring = platform.secrets != nullptr;
    if (!platform.secrets)
        platform.secrets = std::make_unique<NoSecretStore>();
    d->keychain = std::make_unique<KeychainHelper>(*platform.secrets);
    d->historyCipher = std::make_unique<ClipboardHistoryCipher>(*d->keychain);
    d->historyWriter = std::make_unique<ClipboardHistoryPersistenceWriter>(*d->historyCipher);
    d->clipboardHistory = std::make_unique<ClipboardHistoryService>(ClipboardHistoryService::Collaborators {
        .pasteboard = *platform.pasteboard,
        .workspace = *platform.workspace,
        .writer = *d->historyWriter,
        .cipher = *d->historyCipher,
        .defaults = UserDefaults::shared(),
        .keyring = hasKeyring ? platform.secrets.get() : nullptr,
        .historyFile = hasKeyring ? ClipboardHistoryService::defaultHistoryFile() : std::nullopt,
    });
    ClipboardHistoryService::setShared(d->clipboardHistory.get());
    // The engine, made after the history, pastes a pick as an insertion.
    d->clipboardPanel = std::make_unique<ClipboardHistoryWindowController>(*d->clipboardHistory, *platform.workspace,
        [this](QString text, quint64 window) { return d->engine->pasteClipboardPick(std::move(text), window); });
    ClipboardHistoryWindowController::setShared(d->clipboardPanel.get());
}

void ApplicationServices::noticeClipboardTextsCopiedInstead()
{
    // The text is on the clipboard already: the notice of a copied snippet
    // tells the user to paste it.
    QObject::connect(
        d->clipboardPanel.get(), &ClipboardHistoryWindowController::copiedInstead, d->notifications.get(), [this] {
            const NotificationStyle style = d->settings.settings().notificationStyle;
            Snippet text;
            text.label = QStringLiteral("Clipboard History");
            d->notifications->show(text, style, CopyReason::windowChanged, std::nullopt);
        });
}

ClipboardHistoryService &ApplicationServices::clipboardHistory()
{
    return *d->clipboardHistory;
}

void ApplicationServices::abandonKeyringCalls()
{
    if (d->backends.secrets)
        d->backends.secrets->abandonCalls();
}

LibraryFlush ApplicationServices::libraryFlush()
{
    SnippetStore *store = d->store.get();
    SettingsStore *settings = &d->settings;
    SnippetVersionStore *versions = &d->versions;
    SyncService *sync = d->sync.get();
    PersistenceService *persistence = &PersistenceService::shared();
    return LibraryFlush {
        .cancelPendingSaves =
            [store, settings, versions, sync] {
                store->cancelPendingSave();
                settings->cancelPendingSave();
                versions->cancelPendingSave();
                // The sync outbox's coalesced acknowledgements go with the library.
                if (sync)
                    sync->flushOutbox();
            },
        .finishQueuedSaves =
            [store, settings, versions] {
                store->waitForFileWork();
                settings->waitForFileWork();
                versions->waitForFileWork();
            },
        .snippetsSnapshot = [store]() -> std::optional<QList<Snippet>> {
            if (!store->mayWriteFiles())
                return std::nullopt;
            return store->persistableSnippetsAtExit();
        },
        .groupsSnapshot = [store]() -> std::optional<QList<SnippetGroup>> {
            if (!store->mayWriteFiles())
                return std::nullopt;
            return store->groups();
        },
        .settingsSnapshot = [settings]() -> std::optional<AppSettings> {
            if (!settings->isHydrated())
                return std::nullopt;
            return settings->settings();
        },
        .snippetVersionsSnapshot = [versions]() -> std::optional<QList<SnippetVersion>> {
            if (!versions->mayWrite())
                return std::nullopt;
            return versions->flatList();
        },
        .saveSnippets
        = [persistence](const QList<Snippet> &snippets) { return failure(persistence->saveSnippets(snippets)); },
        .saveGroups
        = [persistence](const QList<SnippetGroup> &groups) { return failure(persistence->saveGroups(groups)); },
        .saveSettings = [persistence](const AppSettings &value) { return failure(persistence->saveSettings(value)); },
        .saveSnippetVersions
        = [persistence](const QList<SnippetVersion> &list) { return failure(persistence->saveVersions(list)); },
        .flushOtherStores = [history = d->clipboardHistory.get()] { history->flushForTermination(); },
    };
}
