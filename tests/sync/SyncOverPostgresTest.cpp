#include "PostgresRoleTest.h"
#include "SyncDevice.h"

#include "platform/linux/PostgresCloudDatabase.h"
#include "testsupport/SnippetFixtures.h"

#include <QDir>

namespace {

using SnippetFixtures::snippet;

class SyncOverPostgresTest : public PostgresRoleTest
{
protected:
    void TearDown() override
    {
        // Cycles that notifications started must not outlive their machine.
        for (const auto &device : devices)
            waitUntil([&] { return settled(*device); });
        devices.clear();
        databases.clear();
        PostgresRoleTest::TearDown();
    }

    static bool settled(const SyncDevice &device)
    {
        return device.service->syncStatus() != SyncStatus::syncing() && !device.service->pendingResync();
    }

    // A cycle that a notification started (the listener back after a
    // restart announces one) takes the request as its re-run: the request
    // has ended when that cycle has.
    static void sync(SyncDevice &device)
    {
        device.sync();
        ASSERT_TRUE(waitUntil([&] { return settled(device); }));
    }

    SyncDevice &machine(const QList<Snippet> &snippets = {})
    {
        PostgresCloudDatabase::Options options;
        options.timeout = std::chrono::milliseconds(30000);
        options.reconnectDelay = std::chrono::milliseconds(50);
        options.resolveConnection
            = [connection = server->connectionFor(role)] { return PostgresConnectionSettings::Resolution(connection); };
        databases.push_back(std::make_unique<PostgresCloudDatabase>(options));
        const QString folder = dataPath(QString::number(devices.size()));
        QDir().mkpath(folder);
        devices.push_back(std::make_unique<SyncDevice>(unused, folder));
        SyncDevice &device = *devices.back();
        device.otherDatabase = databases.back().get();
        device.start(snippets);
        device.waitForLoad();
        // As the application shell does: a notification starts a cycle.
        QObject::connect(databases.back().get(), &CloudDatabase::remoteNotification, device.service.get(),
            [&device] { device.service->performSync(); });
        return device;
    }

    FakeCloudServer unused;
    std::vector<std::unique_ptr<PostgresCloudDatabase>> databases;
    std::vector<std::unique_ptr<SyncDevice>> devices;
};

TEST_F(SyncOverPostgresTest, TwoMachinesConvergeAndASaveStartsTheOthersCycle)
{
    SyncDevice &first = machine();
    SyncDevice &second = machine();
    sync(first);
    sync(second);

    const SnippetGroup group = SnippetFixtures::group(QStringLiteral("Work"));
    Snippet picture = snippet(QStringLiteral(";pic"));
    picture.contentType = ContentType::Image;
    picture.imageData = QByteArray("\x89PNG image");
    picture.imageFileName = QStringLiteral("pic.png");
    picture.groupId = group.id;
    first.store->addGroup(group);
    first.store->addSnippet(picture);
    sync(first);
    EXPECT_EQ(first.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(waitUntil([&] { return second.store->snippet(picture.id).has_value(); }))
        << "the other machine's cycle was started by the notification";
    ASSERT_TRUE(second.store->group(group.id));
    EXPECT_EQ(second.store->group(group.id)->name, QStringLiteral("Work"));
    EXPECT_TRUE(waitUntil([&] { return second.files.images().value(picture.id) == QByteArray("\x89PNG image"); }));

    waitUntil([&] { return second.service->syncStatus() == SyncStatus::idle(); });
    second.store->deleteSnippetPermanently(picture.id);
    sync(second);
    EXPECT_TRUE(waitUntil([&] { return first.store->snippet(picture.id)->isDeleted(); }));
    EXPECT_EQ(serverRecordCount(), 1);
}

TEST_F(SyncOverPostgresTest, AStoppedServerLosesNoQueuedChange)
{
    SyncDevice &device = machine();
    sync(device);
    for (int i = 0; i < 3; ++i)
        device.store->addSnippet(snippet(QStringLiteral(";s%1").arg(i)));
    ASSERT_TRUE(server->stopImmediately());
    sync(device);
    EXPECT_EQ(device.service->syncStatus().kind, SyncStatus::Kind::Error);
    EXPECT_EQ(device.service->outboxState().changes.size(), 3);
    ASSERT_TRUE(server->start());
    sync(device);
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    EXPECT_EQ(serverRecordCount(), 3);
}

} // namespace
