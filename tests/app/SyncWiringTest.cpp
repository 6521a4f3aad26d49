#include "app/LifecycleCoordinator.h"

#include "FakeDesktop.h"
#include "app/ShellWindows.h"
#include "app/TrayIcon.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/fake/FakeCloudDatabase.h"
#include "platform/fake/FakeLoginItem.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "sync/SyncService.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/ManualSleep.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"
#include "ui/panels/MenuBarStatusSource.h"

#include <QSystemTrayIcon>
#include <QWidget>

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
        coordinator = LifecycleCoordinator::live({*services, loginItem});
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
        settings.syncEnabled = enabled;
        services->settingsStore().setSettings(settings);
    }

    bool fetched() const { return database->requests.contains(QStringLiteral("fetch VerbatixZone")); }

    FakeDesktop desktop;
    FakeCloudServer server;
    FakeCloudDatabase *database = nullptr;
    FakeLoginItem loginItem;
    ManualSleep sleep;
    std::unique_ptr<ApplicationServices> services;
    std::unique_ptr<LifecycleCoordinator> coordinator;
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

class NoShellWindows final : public ShellWindows
{
public:
    QWidget &showMainWindow() override { return m_window; }
    void showPreferences() override { }
    void toggleMenuBarPanel(const QRect &) override { }

private:
    QWidget m_window;
};

TEST_F(SyncWiringTest, TheTrayIconsTooltipTellsOfAFailingSyncWhileSyncIsOn)
{
    MenuBarStatusSource status(
        {services->engine(), services->accessibility(), KeyboardMonitor::shared(), services->settingsStore()});
    NoShellWindows windows;
    TrayIcon tray(status, services->settingsStore(), windows, {});
    tray.followSync(*services->syncService());
    const auto *icon = tray.findChild<QSystemTrayIcon *>();
    ASSERT_TRUE(icon);
    const auto troubled = [&] {
        return icon->toolTip().contains(QStringLiteral("\nSync: The sync server cannot be reached; retrying in "));
    };
    const CloudDatabaseError unreachable {
        CloudDatabaseError::NetworkFailure, QStringLiteral("The sync server cannot be reached."), {}};
    coordinator->startLifecycle();
    ASSERT_TRUE(waitUntil([&] { return fetched(); }));
    ASSERT_TRUE(waitUntil([&] { return services->syncService()->syncStatus().kind != SyncStatus::Kind::Syncing; }));
    EXPECT_FALSE(icon->toolTip().contains(u"Sync:")) << icon->toolTip().toStdString();

    // Two failures, then a retry gets through.
    database->failNext(FakeCloudDatabase::Operation::FetchZoneChanges, unreachable);
    database->failNext(FakeCloudDatabase::Operation::FetchZoneChanges, unreachable);
    emit database->remoteNotification();
    EXPECT_TRUE(waitUntil(troubled)) << icon->toolTip().toStdString();
    EXPECT_TRUE(waitUntil([&] { return services->syncService()->syncStatus().kind == SyncStatus::Kind::Idle; },
        std::chrono::seconds(30)));
    EXPECT_FALSE(icon->toolTip().contains(u"Sync:")) << icon->toolTip().toStdString();

    for (int failure = 0; failure < 10; ++failure)
        database->failNext(FakeCloudDatabase::Operation::FetchZoneChanges, unreachable);
    emit database->remoteNotification();
    ASSERT_TRUE(waitUntil(troubled)) << icon->toolTip().toStdString();
    setSyncEnabled(false);
    EXPECT_FALSE(icon->toolTip().contains(u"Sync:")) << "sync switched off is no trouble";
}

} // namespace
