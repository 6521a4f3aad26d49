#include "app/ApplicationServices.h"

#include "base/Logging.h"
#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/SnippetCache.h"
#include "expansion/TextInserter.h"
#include "macros/MacroEvaluator.h"
#include "platform/AccessibilityProvider.h"
#include "platform/KeySynthesizer.h"
#include "platform/OnDeviceModel.h"
#include "platform/Pasteboard.h"
#include "platform/SoundPlayer.h"
#include "platform/Workspace.h"
#include "providers/AIService.h"
#include "providers/JavaScriptRunner.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreDiskFiles.h"
#include "storage/SnippetVersionStore.h"
#include "ui/panels/FillInWindowController.h"

#include <QTimer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcLifecycle, "AppDelegateLifecycle")

void logFlushFailure(const QString &description)
{
    qCWarning(lcLifecycle, "applicationWillTerminate: flush failed - %s", qUtf8Printable(description));
}
} // namespace

// Members in the order of creation; they go in reverse.
struct ApplicationServices::Private
{
    explicit Private(PlatformBackends platform)
        : backends(std::move(platform))
    { }

    PlatformBackends backends;
    SnippetStoreDiskFiles files {PersistenceService::shared(), SnippetImageStore::shared()};
    SnippetVersionStore versions {files};
    SettingsStore &settings = SettingsStore::shared();
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AccessibilityService> accessibility;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<AbbreviationDetector> detector;
    std::unique_ptr<TextInserter> inserter;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<JavaScriptRunner> scripts;
    std::unique_ptr<MacroEvaluator> evaluator;
    std::unique_ptr<ExpansionEngine> engine;
    std::unique_ptr<FillInWindowController> fillInPanel;
};

ApplicationServices::ApplicationServices(PlatformBackends backends)
    : d(std::make_unique<Private>(std::move(backends)))
{
    PlatformBackends &platform = d->backends;
    SnippetVersionStore::setShared(&d->versions);
    d->store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
        .files = d->files,
        .index = SnippetCache::shared(),
        .versions = d->versions,
        .isSyncEnabled = [this] { return d->settings.settings().iCloudSyncEnabled; },
        .prewarmRegexCache =
            [this](const QList<Snippet> &snippets) {
                if (d->detector)
                    d->detector->prewarmRegexCache(snippets);
            },
    });
    SnippetStore::setShared(d->store.get());

    d->accessibility = std::make_unique<AccessibilityService>(*platform.accessibility);
    AccessibilityService::setShared(d->accessibility.get());
    d->monitor = std::make_unique<KeyboardMonitor>(*d->accessibility, platform.keyTaps);
    KeyboardMonitor::setShared(d->monitor.get());
    d->detector = std::make_unique<AbbreviationDetector>(AbbreviationDetector::Collaborators {
        *d->store, d->settings, *d->accessibility, *platform.workspace, SnippetCache::shared()});
    AbbreviationDetector::setShared(d->detector.get());
    d->inserter
        = std::make_unique<TextInserter>(TextInserter::Collaborators {*platform.pasteboard, platform.keys.get(),
                                             platform.workspace.get(), platform.accessibility.get(), d->monitor.get()},
            std::make_unique<SteadyInsertionPacer>());
    TextInserter::setShared(d->inserter.get());

    d->ai = std::make_unique<AIService>(*platform.onDeviceModel);
    AIService::setShared(d->ai.get());
    d->scripts = std::make_unique<JavaScriptRunner>(platform.scripts, MacroValueSources::systemClipboardText);
    JavaScriptRunner::setShared(d->scripts.get());
    d->evaluator = std::make_unique<MacroEvaluator>(MacroEvaluator::Services {
        .values = {.accessibility = platform.accessibility.get(), .scriptRunner = d->scripts.get()},
        .ai = d->ai.get(),
        .settings = [this] { return d->settings.settings(); },
    });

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
    });
    ExpansionEngine::setShared(d->engine.get());
    d->fillInPanel = std::make_unique<FillInWindowController>(d->engine->fillInViewModel(), *platform.workspace);

    QObject::connect(d->accessibility.get(), &AccessibilityService::isAccessibilityEnabledChanged, d->engine.get(),
        [engine = d->engine.get()] {
            QTimer::singleShot(grantSettleDelay, engine, [engine] {
                const bool wasRunning = engine->isRunning();
                engine->stop();
                if (wasRunning)
                    engine->start();
            });
        });
}

void ApplicationServices::requestAccessibility()
{
    if (!d->accessibility->isAccessibilityEnabled())
        d->backends.accessibility->requestTrust();
}

ApplicationServices::~ApplicationServices()
{
    ExpansionEngine::setShared(nullptr);
    d->engine.reset();
    d->fillInPanel.reset();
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

void ApplicationServices::flushOnTermination()
{
    d->store->cancelPendingSave();
    d->settings.cancelPendingSave();
    if (const std::optional<SnippetStoreError> error = d->store->flushNow())
        logFlushFailure(error->description);
    if (const std::optional<StorageError> error = d->settings.flush())
        logFlushFailure(error->description);
    if (const std::optional<SnippetStoreError> error = d->versions.flushNow())
        logFlushFailure(error->description);
}
