// What happens to the server while machines run: data lost behind their
// backs, a server down when sync is switched on, a first sync that meets a
// library copied with sync on, and settings that name another database.

#include "SyncOverPostgresFixture.h"

#include "testsupport/SnippetFixtures.h"

#include <mutex>

namespace {

using SnippetFixtures::snippet;

class SyncServerEventsTest : public SyncOverPostgresFixture
{
protected:
    void SetUp() override
    {
        SyncOverPostgresFixture::SetUp();
        // The test's role builds the schema that the roles of the cases use.
        if (!IsSkipped()) {
            ASSERT_TRUE(std::holds_alternative<CloudAccountStatus>(runTask(databaseOf(role)->accountStatus())));
        }
    }

    // Abbreviations held more than once by the machine's live snippets.
    static QStringList doubledAbbreviations(const SyncDevice &device)
    {
        QStringList seen;
        QStringList doubled;
        for (const Snippet &s : device.store->snippets()) {
            if (s.isDeleted())
                continue;
            if (seen.contains(s.abbreviation))
                doubled << s.abbreviation;
            seen << s.abbreviation;
        }
        return doubled;
    }

    static QStringList versionTexts(const SyncDevice &device, const QUuid &id)
    {
        QStringList texts;
        for (const SnippetVersion &version : device.versions->versions(id))
            texts << version.content;
        return texts;
    }
};

// An administrator empties tables while two machines run. They notice by
// themselves: the library goes up again (counted in the status), each
// listens on the channel the server has now, and a new machine's copy of a
// snippet they hold is not taken in a second time.
TEST_F(SyncServerEventsTest, AServerThatLostDataIsFilledAgainAndItsNewChannelFollowed)
{
    struct Case
    {
        const char *name;
        QByteArray statement;
    };
    const Case cases[] = {
        {"the records emptied, the zone kept", "TRUNCATE verbatix.records"},
        {"every table emptied", "TRUNCATE verbatix.records, verbatix.zones, verbatix.subscriptions, verbatix.channels"},
    };
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A role of its own: the machines of the cases before still run.
        const QString owner = newRole(role + QStringLiteral("_lost%1").arg(++caseNumber));
        const auto connection = connectionOf(owner);
        const SnippetGroup work = SnippetFixtures::group(QStringLiteral("Work"));
        QList<Snippet> library;
        for (const char *abbreviation : {";a", ";b", ";c"}) {
            library << snippet(QString::fromLatin1(abbreviation));
            library.last().groupId = work.id;
        }
        SyncDevice &first = machine(Setup {library, {work}, std::chrono::milliseconds(50), {}, connection});
        SyncDevice &second = machine(Setup {{}, {}, std::chrono::milliseconds(50), {}, connection});
        sync(second); // listens from now on
        for (const Snippet &s : library)
            first.service->enqueueChange(s.id);
        first.service->enqueueChange(work.id);
        sync(first);
        ASSERT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";c")) && settled(second); }));
        ASSERT_EQ(serverRecordCount(owner), 4);
        const auto firstProgress = progressTexts(first);
        const auto secondProgress = progressTexts(second);

        ASSERT_EQ(server->query(QStringLiteral("postgres"), c.statement), QStringList {});
        EXPECT_TRUE(waitUntil(
            [&] { return serverRecordCount(owner) == 4 && settled(first) && settled(second); }, std::chrono::seconds(60)))
            << serverRecordCount(owner) << " records on the server";
        const QStringList progress = *firstProgress + *secondProgress;
        EXPECT_TRUE(progress.contains(QStringLiteral("Uploading 3 snippets\u2026")))
            << progress.join(u'|').toStdString();

        // Each machine hears the other's saves on the channel the server has now.
        first.store->addSnippet(snippet(QStringLiteral(";from-first")));
        sync(first);
        EXPECT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";from-first")); }));
        waitUntil([&] { return settled(second); });
        second.store->addSnippet(snippet(QStringLiteral(";from-second")));
        sync(second);
        EXPECT_TRUE(waitUntil([&] { return holds(first, QStringLiteral(";from-second")); }));
        waitUntil([&] { return settled(first); });

        // A new machine whose own snippet has the same content as one on the server.
        Snippet twin = library.first();
        twin.id = QUuid::createUuid();
        twin.groupId.reset();
        SyncDevice &newcomer = machine(Setup {{twin}, {}, std::chrono::milliseconds(50), {}, connection});
        sync(newcomer);
        for (SyncDevice *device : {&first, &second, &newcomer}) {
            waitUntil([&] { return settled(*device); });
            EXPECT_EQ(doubledAbbreviations(*device), QStringList {});
        }
        EXPECT_EQ(serverRecordCount(owner), 6);
    }
}

// Switched on while the server is down: the failure is tried again, with
// the wait in the status, and the server is used soon after it is back.
TEST_F(SyncServerEventsTest, SyncSwitchedOnWhileTheServerIsDownStartsWhenItComesBack)
{
    const QList<Snippet> library {snippet(QStringLiteral(";a")), snippet(QStringLiteral(";b"))};
    SyncDevice &device = machine(Setup {library, {}, std::chrono::milliseconds(50), {}, {}, false});
    ASSERT_TRUE(server->stopImmediately());
    device.syncEnabled = true;
    runTask(device.service->handleSyncSettingChanged(true));
    const SyncStatus failed = device.service->syncStatus();
    EXPECT_EQ(failed.kind, SyncStatus::Kind::Error);
    EXPECT_TRUE(failed.errorText.contains(QStringLiteral("; retrying in "))) << failed.errorText.toStdString();

    ASSERT_TRUE(server->start());
    EXPECT_TRUE(waitUntil([&] { return device.service->syncStatus() == SyncStatus::idle(); }, std::chrono::seconds(30)))
        << ::testing::PrintToString(device.service->syncStatus());
    EXPECT_EQ(serverRecordCount(), 2);
    EXPECT_TRUE(device.service->isPeriodicSyncRunning());
}

// A data folder copied (or restored) with sync on meets the server's
// library at its first cycle as a switch-on does: of two texts of one
// snippet the newer stays, the other is kept as a version, and the status
// says so.
TEST_F(SyncServerEventsTest, TheFirstSyncOfACopiedLibraryKeepsTheLosingTextsAsVersions)
{
    struct Case
    {
        const char *name;
        int localMinute;
        QString kept;
        QString version;
    };
    const Case cases[] = {
        {"an older local edit", 1, QStringLiteral("server's text"), QStringLiteral("local text")},
        {"a newer local edit", 3, QStringLiteral("local text"), QStringLiteral("server's text")},
    };
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString owner = newRole(role + QStringLiteral("_copied%1").arg(++caseNumber));
        Snippet onServer = snippet(QStringLiteral(";s"), QStringLiteral("server's text"));
        onServer.modifiedAt = SnippetFixtures::fixedTime(2);
        SyncDevice &other = machine(Setup {{onServer}, {}, {}, {}, connectionOf(owner)});
        other.service->enqueueChange(onServer.id);
        sync(other);
        ASSERT_EQ(serverRecordCount(owner), 1);

        Snippet copied = onServer;
        copied.content = QStringLiteral("local text");
        copied.modifiedAt = SnippetFixtures::fixedTime(c.localMinute);
        SyncDevice &restored = machine(Setup {{copied}, {}, {}, {}, connectionOf(owner)});
        ASSERT_FALSE(restored.service->serverChangeToken());
        sync(restored);
        EXPECT_EQ(restored.store->snippet(onServer.id)->content, c.kept);
        EXPECT_EQ(versionTexts(restored, onServer.id), QStringList {c.version});
        EXPECT_TRUE(restored.service->syncStatus().notice.contains(QStringLiteral("version history")))
            << ::testing::PrintToString(restored.service->syncStatus());
        EXPECT_TRUE(waitUntil([&] { return other.store->snippet(onServer.id)->content == c.kept; }));
    }
}

// The settings now name another database while the machine runs, its
// connection still open: the next switch-on, or the next cycle, uses it.
TEST_F(SyncServerEventsTest, AChangedServiceEntryIsUsedAtTheNextSwitchOrCycle)
{
    struct Target
    {
        std::mutex lock;
        QByteArray database = "verbatix";
    };
    const auto target = std::make_shared<Target>();
    const QString owner = role;
    const auto connection = [target, owner] {
        QMap<QByteArray, QByteArray> parameters = server->connectionFor(owner);
        const std::lock_guard locked(target->lock);
        parameters.insert("dbname", target->database);
        return PostgresConnectionSettings::Resolution(parameters);
    };
    const auto pointAt = [&](const QByteArray &database) {
        ASSERT_EQ(server->query(QStringLiteral("postgres"), "CREATE DATABASE " + database), QStringList {});
        ASSERT_EQ(
            server->query(QStringLiteral("postgres"), "GRANT CREATE ON DATABASE " + database + " TO " + role.toUtf8()),
            QStringList {});
        const std::lock_guard locked(target->lock);
        target->database = database;
    };
    SyncDevice &device = machine(Setup {{snippet(QStringLiteral(";a"))}, {}, {}, {}, connection});
    runTask(device.service->handleSyncSettingChanged(true));
    ASSERT_EQ(recordsIn("verbatix", role), 1);

    const QByteArray second = "verbatix_" + role.toUtf8() + "_second";
    ASSERT_NO_FATAL_FAILURE(pointAt(second));
    device.syncEnabled = false;
    runTask(device.service->handleSyncSettingChanged(false));
    device.syncEnabled = true;
    runTask(device.service->handleSyncSettingChanged(true));
    EXPECT_TRUE(waitUntil([&] { return settled(device) && device.service->syncStatus() == SyncStatus::idle(); }))
        << ::testing::PrintToString(device.service->syncStatus());
    EXPECT_EQ(recordsIn(second, role), 1) << "switching on again used the new entry";

    const QByteArray third = "verbatix_" + role.toUtf8() + "_third";
    ASSERT_NO_FATAL_FAILURE(pointAt(third));
    device.store->addSnippet(snippet(QStringLiteral(";b")));
    sync(device);
    EXPECT_TRUE(waitUntil([&] { return recordsIn(third, role) == 2; })) << "the next cycle used the new entry";
    EXPECT_EQ(recordsIn(second, role), 1);
}

} // namespace
