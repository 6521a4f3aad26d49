#include "app/AppDelegateLifecycleCoordinator.h"

#include "FakeDesktop.h"
#include "platform/fake/FakeCloudDatabase.h"
#include "platform/fake/FakeLoginItem.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "sync/iCloudSyncService.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/ManualSleep.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

namespace {

// The live wiring of sync: the store queues its changes with the service,
// sync runs at launch, and a change announced by the server starts a cycle
// while sync is on.
class SyncWiringTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        PlatformBackends backends = desktop.backends();
        auto cloud = std::make_unique<FakeCloudDatabase>(server, QStringLiteral("alice"));
        database = cloud.get();
        backends.cloudDatabase = std::move(cloud);
        // The periodic wait ends only with the service.
        backends.syncSleep = sleep.function();
        services = std::make_unique<ApplicationServices>(std::move(backends));
        runTask(services->snippetStore().hydrationTask());
        // The settings store is the program's one shared instance.
        setSyncEnabled(true);
        coordinator = AppDelegateLifecycleCoordinator::live({*services, loginItem});
    }

    void TearDown() override
    {
        coordinator.reset();
        setSyncEnabled(false);
        services.reset();
        IsolatedDataTest::TearDown();
    }

    void setSyncEnabled(bool enabled)
    {
        AppSettings settings = services->settingsStore().settings();
        settings.iCloudSyncEnabled = enabled;
        services->settingsStore().setSettings(settings);
    }

    bool fetched() const { return database->requests.contains(QStringLiteral("fetch VerbatixZone")); }

    FakeDesktop desktop;
    FakeCloudServer server;
    FakeCloudDatabase *database = nullptr;
    FakeLoginItem loginItem;
    ManualSleep sleep;
    std::unique_ptr<ApplicationServices> services;
    std::unique_ptr<AppDelegateLifecycleCoordinator> coordinator;
};

TEST_F(SyncWiringTest, SyncsAtLaunchQueuesChangesAndFollowsTheServersAnnouncements)
{
    coordinator->startLifecycle();
    ASSERT_TRUE(waitUntil([&] { return fetched(); }));
    ASSERT_TRUE(waitUntil([&] { return services->syncService()->syncStatus().kind != SyncStatus::Kind::Syncing; }));

    const Snippet added = SnippetFixtures::snippet(QStringLiteral(";wired"));
    services->snippetStore().addSnippet(added);
    EXPECT_TRUE(services->syncService()->outboxState().changes.contains(added.id));

    database->requests.clear();
    emit database->remoteNotification();
    EXPECT_TRUE(waitUntil([&] { return fetched(); }));
    // The cycle goes on to push the added snippet; its requests are not the point below.
    ASSERT_TRUE(waitUntil([&] { return services->syncService()->syncStatus().kind != SyncStatus::Kind::Syncing; }));

    setSyncEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return services->syncService()->syncStatus().kind == SyncStatus::Kind::Disabled; }));
    database->requests.clear();
    emit database->remoteNotification();
    QCoreApplication::processEvents();
    EXPECT_TRUE(database->requests.isEmpty()) << database->requests.join(u',').toStdString();
}

} // namespace
