#pragma once

#include "sync/SyncService.h"

#include "base/UserDefaults.h"
#include "platform/fake/FakeCloudDatabase.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/ManualSleep.h"
#include "testsupport/RunTask.h"

#include <memory>

class NullSnippetIndex final : public SnippetStoreIndex
{
public:
    void rebuildNow(const QList<Snippet> &) override { }
    void scheduleRebuild(const QList<Snippet> &) override { }
    void replace(const Snippet *, const Snippet *) override { }
    QList<Snippet> caseInsensitiveMatches(const QString &) override { return {}; }
};

// One machine: its library in memory files, its own user defaults and
// journal in `folder`, and its view of a shared fake server.
struct SyncDevice
{
    SyncDevice(FakeCloudServer &server, const QString &folder, const QString &user = QStringLiteral("alice"),
        bool testMode = false)
        : defaults(folder + QStringLiteral("/defaults.conf"))
        , database(server, user)
    {
        journalPath = folder + u'/' + QLatin1StringView(SyncOutboxJournal::fileName);
        this->testMode = testMode;
    }

    // Starts the store (with `snippets` and `groups` on its disk) and the service.
    void start(const QList<Snippet> &snippets = {}, const QList<SnippetGroup> &groups = {})
    {
        files.library = LoadedLibrary {snippets, groups, {}, false};
        defaults.setValue(QStringLiteral("dateTimeGroupCreated"), true);
        versions = std::make_unique<SnippetVersionStore>(files, SnippetVersionStoreOptions {});
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files,
            .index = index,
            .versions = *versions,
            .sync = &SnippetStoreSyncHook::none(),
            .isSyncEnabled = [this] { return syncEnabled; },
            .prewarmRegexCache = [](const QList<Snippet> &) {},
            .defaults = &defaults,
            .clock = clock,
        });
        startService();
    }

    void startService()
    {
        service = std::make_unique<SyncService>(SyncService::Collaborators {
            .store = *store,
            .database = otherDatabase ? *otherDatabase : static_cast<CloudDatabase &>(database),
            .isSyncEnabled = [this] { return syncEnabled; },
            .sleep = sleep.function(),
            .readImage = [this](const QUuid &id) { return files.readImage(id); },
            .imageFileExists = [this](const QUuid &id) { return files.images().contains(id); },
            .defaults = &defaults,
            .journalPath = journalPath,
            .testMode = testMode,
            .changePushDelay = changePushDelay,
            .firstRetryDelay = firstRetryDelay,
            .syncToDisk = syncToDisk,
            .clock = clock,
        });
        store->setSyncHook(service.get());
    }

    void waitForLoad()
    {
        waitUntil([this] { return store->isHydrated(); });
    }

    void sync() { QCoro::waitFor(service->performSync()); }

    void stop()
    {
        service.reset();
        store.reset();
        versions.reset();
    }

    UserDefaults defaults;
    FakeCloudDatabase database;
    FakeSnippetStoreFiles files;
    NullSnippetIndex index;
    ManualSleep sleep;
    QString journalPath;
    bool testMode = false;
    bool syncEnabled = true;
    // Cycles start only when a test asks, unless it sets these.
    std::optional<std::chrono::milliseconds> changePushDelay;
    std::optional<std::chrono::milliseconds> firstRetryDelay;
    BackgroundDiskSync::SyncCall syncToDisk = ::fdatasync;
    // The time of the library's and the sync's changes.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    // A real back end in place of the fake one.
    CloudDatabase *otherDatabase = nullptr;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<SyncService> service;
};

// Runs `change` once, just before the server looks at the device's first
// save: after its pull, so that its push meets the change.
inline void beforeFirstSave(SyncDevice &device, std::function<void()> change)
{
    device.database.whileInFlight
        = [change = std::move(change), done = false](FakeCloudDatabase::Operation operation, const QString &) mutable {
              if (operation != FakeCloudDatabase::Operation::SaveRecord || done)
                  return;
              done = true;
              change();
          };
}

inline void PrintTo(const SyncStatus &status, std::ostream *out)
{
    static const char *names[] = {"error", "idle", "syncing", "disabled"};
    *out << names[int(status.kind)];
    if (status.kind == SyncStatus::Kind::Error)
        *out << " \"" << status.errorText.toStdString() << '"';
    if (!status.notice.isEmpty())
        *out << " \"" << status.notice.toStdString() << '"';
}
