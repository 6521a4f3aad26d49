#include "app/LifecycleCoordinator.h"

#include "LifecycleFakes.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LifecycleCoordinatorTest : public ::testing::Test
{
protected:
    LifecycleCoordinator &coordinator()
    {
        if (!m_coordinator)
            m_coordinator = std::make_unique<LifecycleCoordinator>(fake.make(), 1ms);
        return *m_coordinator;
    }

    // Starts the lifecycle and lets its two tasks run.
    void launch()
    {
        coordinator().startLifecycle();
        ASSERT_TRUE(waitUntil([this] { return fake.calls.count(QStringLiteral("whenSettingsHydrated")) == 2; }));
        QCoreApplication::processEvents();
    }

    void setSync(bool enabled)
    {
        AppSettings settings = fake.source.value;
        settings.syncEnabled = enabled;
        fake.source.set(settings);
    }

    QStringList callsAfter(qsizetype start) const { return fake.calls.mid(start); }

    CallLoggingDependencies fake;

private:
    std::unique_ptr<LifecycleCoordinator> m_coordinator;
};

// Steps 3 to 7 run at once; the launch-at-login and sync tasks only after
// startLifecycle() has returned.
TEST_F(LifecycleCoordinatorTest, StartsWindowsShortcutsAndObservationBeforeTheTwoTasks)
{
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted ? "granted" : "not granted");
        fake.calls.clear();
        fake.source.accessibility = granted;
        LifecycleCoordinator coordinator(fake.make(), 1ms);

        coordinator.startLifecycle();

        QStringList synchronous {QStringLiteral("initializeWindowControllers"), QStringLiteral("startClipboardHistory"),
            QStringLiteral("setQuickSearchHotkeyHandler")};
        if (granted)
            synchronous << QStringLiteral("startQuickSearchHotkeyMonitoring");
        synchronous << QStringLiteral("setSnippetHotkeyHandler");
        if (granted)
            synchronous << QStringLiteral("startSnippetHotkeyMonitoring");
        EXPECT_EQ(fake.calls, synchronous);

        ASSERT_TRUE(waitUntil([&] { return fake.calls.count(QStringLiteral("whenSettingsHydrated")) == 2; }));
        EXPECT_EQ(fake.calls.mid(synchronous.size()),
            QStringList({QStringLiteral("whenSettingsHydrated"), QStringLiteral("whenSettingsHydrated")}));
    }
}

struct LoginCase
{
    const char *name;
    bool setting;
    bool registered;
    QStringList expected;
};

class LaunchAtLoginTest : public LifecycleCoordinatorTest, public ::testing::WithParamInterface<LoginCase>
{ };

// The desktop is changed only when it differs from the loaded setting; a
// registration that failed last time is tried again at the next launch.
TEST_P(LaunchAtLoginTest, ChangesTheLoginItemOnlyOnAMismatch)
{
    fake.source.value.launchAtLogin = GetParam().setting;
    fake.launchAtLoginRegistered = GetParam().registered;
    launch();
    EXPECT_EQ(fake.calls.filter(QStringLiteral("setLaunchAtLogin")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(States, LaunchAtLoginTest,
    ::testing::Values(LoginCase {"WantedAndMissing", true, false, {QStringLiteral("setLaunchAtLoginEnabled(true)")}},
        LoginCase {"UnwantedAndPresent", false, true, {QStringLiteral("setLaunchAtLoginEnabled(false)")}},
        LoginCase {"WantedAndPresent", true, true, {}}, LoginCase {"UnwantedAndMissing", false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LifecycleCoordinatorTest, SyncOnAtLaunchRunsOneSyncThenThePeriodicOne)
{
    fake.source.value.syncEnabled = true;
    launch();
    EXPECT_EQ(fake.calls.filter(QStringLiteral("Sync")),
        QStringList({QStringLiteral("performSync"), QStringLiteral("startPeriodicSync")}));

    const qsizetype before = fake.calls.size();
    setSync(false);
    EXPECT_EQ(callsAfter(before), QStringList({QStringLiteral("handleSyncSettingChanged(false)")}));
}

// Off at launch: nothing runs; later switches pass true and false on, in
// order; a change of another setting passes nothing.
TEST_F(LifecycleCoordinatorTest, SyncSwitchesAfterLaunchArePassedOnInOrder)
{
    launch();
    EXPECT_TRUE(fake.calls.filter(QStringLiteral("Sync")).isEmpty());

    const qsizetype before = fake.calls.size();
    AppSettings otherChange = fake.source.value;
    otherChange.showInDock = !otherChange.showInDock;
    fake.source.set(otherChange);
    setSync(true);
    setSync(false);
    EXPECT_EQ(callsAfter(before),
        QStringList(
            {QStringLiteral("handleSyncSettingChanged(true)"), QStringLiteral("handleSyncSettingChanged(false)")}));
}

TEST_F(LifecycleCoordinatorTest, GrantChangesStartOrStopBothMonitorsAndRestartExpansion)
{
    launch();
    const QStringList started {QStringLiteral("startQuickSearchHotkeyMonitoring"),
        QStringLiteral("startSnippetHotkeyMonitoring"), QStringLiteral("restartExpansion")};
    const QStringList stopped {QStringLiteral("stopQuickSearchHotkeyMonitoring"),
        QStringLiteral("stopSnippetHotkeyMonitoring"), QStringLiteral("restartExpansion")};

    qsizetype before = fake.calls.size();
    fake.source.accessibility = true;
    emit fake.source.accessibilityChanged();
    EXPECT_TRUE(callsAfter(before).isEmpty()) << "handled only after the settle delay";
    ASSERT_TRUE(waitUntil([&] { return callsAfter(before).size() == 3; }));
    EXPECT_EQ(callsAfter(before), started);

    // Changes within the delay are handled once, with the grant as it is then.
    before = fake.calls.size();
    fake.source.accessibility = false;
    emit fake.source.accessibilityChanged();
    fake.source.accessibility = true;
    emit fake.source.accessibilityChanged();
    fake.source.accessibility = false;
    emit fake.source.accessibilityChanged();
    ASSERT_TRUE(waitUntil([&] { return callsAfter(before).size() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(callsAfter(before), stopped);
}

TEST_F(LifecycleCoordinatorTest, ActivationAndPushSyncOnlyWhileSyncIsOn)
{
    coordinator().handleDidBecomeActive();
    coordinator().handleRemoteNotification();
    EXPECT_TRUE(fake.calls.isEmpty());

    fake.source.value.syncEnabled = true;
    coordinator().handleDidBecomeActive();
    coordinator().handleDidBecomeActive();
    coordinator().handleRemoteNotification();
    EXPECT_EQ(fake.calls,
        QStringList({QStringLiteral("performSync"), QStringLiteral("performSync"),
            QStringLiteral("handleRemoteSyncNotification")}));
}

// Every snapshot is taken before the first write, a failed write is logged
// while the later files are still written, and the other stores (the
// clipboard history, whose key may keep it waiting) come after the library.
TEST_F(LifecycleCoordinatorTest, FlushWritesInOrderAndGoesOnAfterAFailure)
{
    fake.failingWrite = LibraryFlush::Step::Settings;
    coordinator().flushOnTermination();
    EXPECT_EQ(fake.calls,
        QStringList({QStringLiteral("cancelPendingSaves"), QStringLiteral("snippetsSnapshot"),
            QStringLiteral("groupsSnapshot"), QStringLiteral("settingsSnapshot"),
            QStringLiteral("snippetVersionsSnapshot"), QStringLiteral("saveSnippets"), QStringLiteral("saveGroups"),
            QStringLiteral("saveSettings"), QStringLiteral("logTerminationFlushFailure(disk full)"),
            QStringLiteral("saveSnippetVersions"), QStringLiteral("flushOtherStores")}));
}

// A store that may not write gives no snapshot, and its file is left alone.
TEST_F(LifecycleCoordinatorTest, FlushSkipsAStoreThatHasNotLoaded)
{
    LifecycleCoordinator::Dependencies dependencies = fake.make();
    dependencies.library.snippetsSnapshot = [] { return std::optional<QList<Snippet>>(); };
    LifecycleCoordinator coordinator(std::move(dependencies));
    coordinator.flushOnTermination();
    EXPECT_FALSE(fake.calls.contains(QStringLiteral("saveSnippets")));
    EXPECT_TRUE(fake.calls.contains(QStringLiteral("saveGroups")));
}

} // namespace
