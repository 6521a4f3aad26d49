#include "DeleteEditScenario.h"
#include "SyncOverPostgresFixture.h"

#include "testsupport/SnippetFixtures.h"

#include <mutex>

namespace {

using SnippetFixtures::snippet;

class SyncOverPostgresTest : public SyncOverPostgresFixture
{ };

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
    // The announcements come back on their own, after the reconnect delay
    // that grew while the server was down.
    EXPECT_TRUE(waitUntil([&] { return device.service->syncStatus() == SyncStatus::idle(); }, std::chrono::seconds(30)))
        << device.service->syncStatus().notice.toStdString();
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    EXPECT_EQ(serverRecordCount(), 3);
}

TEST_F(SyncOverPostgresTest, NoOtherRoleStallsTheSyncAndABusyServerIsSaidAndWaitedOut)
{
    SyncDevice &first = machine({}, std::chrono::milliseconds(50));
    SyncDevice &second = machine();
    sync(first);
    sync(second);

    const QString hostile = role + QStringLiteral("_hostile");
    ASSERT_EQ(server->query(QStringLiteral("postgres"), "CREATE ROLE " + hostile.toUtf8() + " LOGIN"), QStringList {});
    const auto locker = session(hostile);
    EXPECT_FALSE(
        runTask(locker->execScript("BEGIN; LOCK TABLE verbatix.records, verbatix.zones IN ACCESS EXCLUSIVE MODE")).ok);
    first.store->addSnippet(snippet(QStringLiteral(";x")));
    sync(first);
    EXPECT_EQ(first.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";x")); }));

    // The administrator's lock (maintenance) holds every role up: the status
    // says so, and the change goes up by itself once the lock has gone.
    const auto administrator = session(QStringLiteral("postgres"));
    ASSERT_TRUE(runTask(administrator->execScript("BEGIN; LOCK TABLE verbatix.records IN ACCESS EXCLUSIVE MODE")).ok);
    first.store->addSnippet(snippet(QStringLiteral(";y")));
    sync(first);
    EXPECT_EQ(
        first.service->syncStatus(), SyncStatus::error(QStringLiteral("The sync server is busy; retrying in 1 s.")));
    administrator->close();
    EXPECT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";y")); }, std::chrono::milliseconds(30000)));
}

// The machine is pointed at another zone (another role here; another
// database or an emptied one alike): the zone's history is not the one its
// change token comes from, so its whole library goes up there.
TEST_F(SyncOverPostgresTest, AMachinePointedAtAnotherZoneUploadsItsWholeLibrary)
{
    const QList<Snippet> library {
        snippet(QStringLiteral(";a")), snippet(QStringLiteral(";b")), snippet(QStringLiteral(";c"))};
    SyncDevice &device = machine(library);
    for (const Snippet &s : library)
        device.service->enqueueChange(s.id);
    sync(device);
    ASSERT_EQ(serverRecordCount(), 3);

    const QString moved = role + QStringLiteral("_moved");
    ASSERT_EQ(server->query(QStringLiteral("postgres"), "CREATE ROLE " + moved.toUtf8() + " LOGIN"), QStringList {});
    PostgresCloudDatabase::Options options;
    options.resolveConnection
        = [connection = server->connectionFor(moved)] { return PostgresConnectionSettings::Resolution(connection); };
    databases.push_back(std::make_unique<PostgresCloudDatabase>(options));
    device.otherDatabase = databases.back().get();
    device.service.reset();
    device.startService();
    QStringList statuses;
    QObject::connect(device.service.get(), &SyncService::syncStatusChanged,
        [&] { statuses << device.service->syncStatus().progressText; });
    sync(device);
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_EQ(serverRecordCount(moved), 3);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Uploading 3 snippets\u2026"))) << statuses.join(u'|').toStdString();
}

// Whatever happens to the server's data or to the database the settings name
// while the machine runs, its next cycle makes the zone again and uploads
// the whole library there, without a restart.
TEST_F(SyncOverPostgresTest, ARunningMachineMakesALostZoneAgainAndUploadsItsLibrary)
{
    struct Case
    {
        const char *name;
        // What the administrator does; gives the database the machine uses afterwards.
        std::function<QByteArray(const QString &owner, const std::function<void(QByteArray)> &pointAt)> lose;
    };
    const Case cases[] = {
        {"records and zones emptied",
            [](const QString &, const auto &) {
                EXPECT_EQ(server->query(QStringLiteral("postgres"), "TRUNCATE verbatix.records, verbatix.zones"),
                    QStringList {});
                return QByteArray("verbatix");
            }},
        {"the zone's row deleted",
            [](const QString &owner, const auto &) {
                EXPECT_EQ(server->query(QStringLiteral("postgres"),
                              "DELETE FROM verbatix.zones WHERE owner = '" + owner.toUtf8() + "'"),
                    QStringList {});
                return QByteArray("verbatix");
            }},
        {"the settings pointed at another database, the connections ended",
            [](const QString &owner, const auto &pointAt) {
                const QByteArray moved = "verbatix_" + owner.toUtf8();
                EXPECT_EQ(server->query(QStringLiteral("postgres"), "CREATE DATABASE " + moved), QStringList {});
                EXPECT_EQ(server->query(QStringLiteral("postgres"),
                              "GRANT CREATE ON DATABASE " + moved + " TO " + owner.toUtf8()),
                    QStringList {});
                pointAt(moved);
                EXPECT_EQ(server->query(QStringLiteral("postgres"),
                              "SELECT count(pg_terminate_backend(pid)) > 0 FROM pg_stat_activity "
                              "WHERE usename = '"
                                  + owner.toUtf8() + "'"),
                    QStringList {"t"});
                return moved;
            }},
    };
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString owner = newRole(role + QStringLiteral("_zone%1").arg(++caseNumber));
        struct Target
        {
            std::mutex lock;
            QByteArray database = "verbatix";
        };
        auto target = std::make_shared<Target>();
        const SnippetGroup work = SnippetFixtures::group(QStringLiteral("Work"));
        QList<Snippet> library;
        for (const char *abbreviation : {";a", ";b", ";c"}) {
            library << snippet(QString::fromLatin1(abbreviation));
            library.last().groupId = work.id;
        }
        const auto connection = [target, owner] {
            QMap<QByteArray, QByteArray> parameters = server->connectionFor(owner);
            const std::lock_guard locked(target->lock);
            parameters.insert("dbname", target->database);
            return PostgresConnectionSettings::Resolution(parameters);
        };
        SyncDevice &device = machine(Setup {library, {work}, {}, {}, connection});
        sync(device);
        ASSERT_EQ(recordsIn("verbatix", owner), 4);

        const QByteArray database = c.lose(owner, [target](QByteArray name) {
            const std::lock_guard locked(target->lock);
            target->database = std::move(name);
        });
        const auto progress = progressTexts(device);
        sync(device);
        // Ended connections also take the announcements' one, which the
        // status tells until it is back.
        EXPECT_TRUE(waitUntil([&] { return device.service->syncStatus() == SyncStatus::idle(); }))
            << ::testing::PrintToString(device.service->syncStatus());
        EXPECT_EQ(recordsIn(database, owner), 4);
        EXPECT_TRUE(progress->contains(QStringLiteral("Uploading 3 snippets\u2026")))
            << progress->join(u'|').toStdString();
        sync(device);
        EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle()) << "the cycle after finds the zone in place";
    }
}

// A machine that changes nothing still finds out when the server's
// announcements stop reaching it (here the server went): its status says so
// instead of "Last synced", and it comes back by itself with the server.
TEST_F(SyncOverPostgresTest, ALostAnnouncementConnectionIsShownAndComesBack)
{
    SyncDevice &device = machine({}, std::chrono::milliseconds(50));
    sync(device);
    ASSERT_EQ(device.service->syncStatus(), SyncStatus::idle());
    ASSERT_TRUE(server->stopImmediately());
    EXPECT_TRUE(waitUntil([&] { return device.service->syncStatus().kind == SyncStatus::Kind::Error; },
        std::chrono::milliseconds(30000)));
    EXPECT_TRUE(device.service->syncStatus().errorText.startsWith(
        QStringLiteral("The sync server cannot be reached; retrying in ")))
        << device.service->syncStatus().errorText.toStdString();
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(waitUntil(
        [&] { return device.service->syncStatus() == SyncStatus::idle() && !databases.back()->notificationsLost(); },
        std::chrono::milliseconds(90000)))
        << ::testing::PrintToString(device.service->syncStatus());
}

// A machine whose library was on disk before it ever synced (restored or
// copied with sync on) sends everything the server lacks on its first
// cycle; what the server held already stays and comes down.
TEST_F(SyncOverPostgresTest, TheFirstCycleUploadsTheLibraryAlreadyOnDiskAndKeepsTheServers)
{
    SyncDevice &other = machine();
    other.store->addSnippet(snippet(QStringLiteral(";theirs")));
    sync(other);
    ASSERT_EQ(serverRecordCount(), 1);

    const SnippetGroup dates = SnippetFixtures::group(QStringLiteral("Date & Time"));
    QList<Snippet> library {snippet(QStringLiteral(";sig")), snippet(QStringLiteral(";email"))};
    for (int i = 0; i < 12; ++i) {
        library << snippet(QStringLiteral(";d%1").arg(i));
        library.last().groupId = dates.id;
    }
    SyncDevice &restored = machine(Setup {library, {dates}, {}, {}, {}});
    ASSERT_FALSE(restored.service->serverChangeToken());
    sync(restored);
    EXPECT_EQ(restored.service->syncStatus(), SyncStatus::idle());
    EXPECT_EQ(serverRecordCount(), 1 + 1 + 14);
    EXPECT_TRUE(holds(restored, QStringLiteral(";theirs")));
    EXPECT_TRUE(restored.service->outboxState().changes.isEmpty());
}

// The server's change tags are kept on disk: the first edit after a restart
// is sent over the version it was made from, not met as a conflict with this
// machine's own last save (which would keep a needless version).
TEST_F(SyncOverPostgresTest, AnEditAfterARestartIsNoConflict)
{
    const Snippet kept = snippet(QStringLiteral(";kept"), QStringLiteral("before"));
    SyncDevice &device = machine({kept});
    device.service->enqueueChange(kept.id);
    sync(device);
    device.service.reset();
    device.startService();

    Snippet edited = *device.store->snippet(kept.id);
    edited.content = QStringLiteral("after");
    device.store->updateSnippet(edited, false, false);
    sync(device);
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(device.versions->versions(kept.id).isEmpty()) << "no conflict kept the text it replaced";
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
}

// Uses leave the modification time alone; they still reach every machine
// that holds the snippet, as a larger count and a later use, never as a version.
TEST_F(SyncOverPostgresTest, UsesOnOneMachineReachTheOthersWithoutAVersion)
{
    SyncDevice &first = machine();
    SyncDevice &second = machine();
    // Its first request ends once it listens: from then on it hears saves.
    sync(second);
    const Snippet used = snippet(QStringLiteral(";used"));
    first.store->addSnippet(used);
    sync(first);
    ASSERT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";used")); }));
    waitUntil([&] { return settled(second); });

    for (int use = 0; use < 2; ++use)
        first.store->recordUsage(used);
    sync(first);
    EXPECT_TRUE(waitUntil([&] { return second.store->snippet(used.id)->useCount == 2; }));
    EXPECT_EQ(second.store->snippet(used.id)->lastUsedAt, first.store->snippet(used.id)->lastUsedAt);
    EXPECT_TRUE(second.versions->versions(used.id).isEmpty());
    waitUntil([&] { return settled(second); });
    EXPECT_TRUE(second.service->outboxState().changes.isEmpty()) << "taken uses are not sent back";
}

// Two machines edit one snippet before either has sent its edit: a move
// and an edit of the text both stay; of two edits of the text the later
// stays, the earlier is kept as a version on both machines, and each says
// so in its status until a later change, also after cycles with nothing to do.
TEST_F(SyncOverPostgresTest, ConcurrentEditsKeepEveryPartAndTheLosingTextOnBothMachines)
{
    const SnippetGroup work = SnippetFixtures::group(QStringLiteral("Work"));
    const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
    SyncDevice &first = machine({original});
    SyncDevice &second = machine();
    sync(second); // listens from now on
    first.store->addGroup(work);
    first.service->enqueueChange(original.id);
    sync(first);
    ASSERT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";x")) && second.store->group(work.id); }));
    waitUntil([&] { return settled(second); });
    const auto edit = [&](SyncDevice &device, const std::function<void(Snippet &)> &change) {
        Snippet edited = *device.store->snippet(original.id);
        change(edited);
        device.store->updateSnippet(edited, false, false);
    };
    const auto bothHold = [&](const QString &content, const std::optional<QUuid> &groupId) {
        return waitUntil([&] {
            return std::all_of(devices.cbegin(), devices.cend(), [&](const auto &device) {
                const Snippet now = *device->store->snippet(original.id);
                return now.content == content && now.groupId == groupId && settled(*device);
            });
        });
    };

    edit(first, [&](Snippet &s) { s.groupId = work.id; });
    edit(second, [](Snippet &s) { s.content = QStringLiteral("second's text"); });
    sync(first); // the other machine's cycle follows its notification
    EXPECT_TRUE(bothHold(QStringLiteral("second's text"), work.id));
    for (SyncDevice *device : {&first, &second}) {
        EXPECT_TRUE(device->versions->versions(original.id).isEmpty());
        EXPECT_EQ(device->service->syncStatus(), SyncStatus::idle());
    }

    edit(first, [](Snippet &s) { s.content = QStringLiteral("first's text"); });
    edit(second, [](Snippet &s) { s.content = QStringLiteral("second's later text"); });
    sync(first);
    EXPECT_TRUE(bothHold(QStringLiteral("second's later text"), work.id));
    for (SyncDevice *device : {&first, &second}) {
        QStringList kept;
        for (const SnippetVersion &version : device->versions->versions(original.id))
            kept << version.content;
        EXPECT_EQ(kept, QStringList {QStringLiteral("first's text")});
        const SyncStatus told = SyncStatus::idle(QStringLiteral(
            "\";x label\" was changed on two machines at once: the newer change is kept, the other is in its "
            "version history."));
        EXPECT_EQ(device->service->syncStatus(), told);
        sync(*device);
        EXPECT_EQ(device->service->syncStatus(), told) << "a cycle with nothing to do keeps it";
    }
    edit(first, [](Snippet &s) { s.content = QStringLiteral("seen"); });
    sync(first);
    EXPECT_EQ(first.service->syncStatus(), SyncStatus::idle()) << "the next change replaces it";
}

// The edit and deletion cases met in the pull, on the real server, where
// each save also starts the other machine's cycle.
TEST_F(SyncOverPostgresTest, AnEditAndADeletionSettleForTheLaterWithoutLosingTheEditsText)
{
    QDateTime time = SnippetFixtures::fixedTime(0);
    const auto readTime = [&time] { return time; };
    SyncDevice &editor = machine({}, std::nullopt, readTime);
    SyncDevice &deleter = machine({}, std::nullopt, readTime);
    for (const DeleteEditCase &c : DeleteEditCase::all(false))
        playDeleteEdit(c, {editor, deleter, time, [](SyncDevice &device) { sync(device); }});
}

// Two machines run on the third version when the schema's owner brings it
// up to date: they go on with the new one and keep hearing each other.
TEST_F(SyncOverPostgresTest, MachinesRunningWhileTheOwnerUpgradesTheSchemaKeepSyncing)
{
    const QString owner = role + QStringLiteral("_owner");
    ASSERT_NO_FATAL_FAILURE(makeOwnerOfTheSchema(owner));
    ASSERT_NO_FATAL_FAILURE(turnTheSchemaBackToVersionThree());

    SyncDevice &first = machine();
    SyncDevice &second = machine();
    sync(first);
    sync(second);
    first.store->addSnippet(snippet(QStringLiteral(";before")));
    sync(first);
    ASSERT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";before")); }));

    ASSERT_TRUE(std::holds_alternative<CloudAccountStatus>(runTask(databaseOf(owner)->accountStatus())));
    ASSERT_EQ(server->query(QStringLiteral("postgres"),
                  "SELECT string_agg(version::text, ',' ORDER BY version) FROM verbatix.schema_version"),
        QStringList {"1,2,3,4,5"});
    const std::chrono::milliseconds promptly(5000);
    first.store->addSnippet(snippet(QStringLiteral(";after")));
    sync(first);
    EXPECT_EQ(first.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(waitUntil([&] { return holds(second, QStringLiteral(";after")); }, promptly));
    waitUntil([&] { return settled(second); });
    second.store->addSnippet(snippet(QStringLiteral(";back")));
    sync(second);
    EXPECT_TRUE(waitUntil([&] { return holds(first, QStringLiteral(";back")); }, promptly));
}

// An ordinary role keeps a transaction open on a table that the upgrade
// must take whole, in each way its rights allow at the third version. The
// owner's upgrade changes nothing while it waits and says so, the other
// machines go on meanwhile, and once the server's idle timeout has ended the
// transaction the upgrade goes through by itself.
TEST_F(SyncOverPostgresTest, AnUpgradeWaitsWholeForAUsersOpenTransactionAndThenGoesThrough)
{
    const QString owner = role + QStringLiteral("_owner");
    ASSERT_NO_FATAL_FAILURE(makeOwnerOfTheSchema(owner));
    const QString holderRole = newRole(role + QStringLiteral("_holder"));
    const QByteArray versions = "SELECT string_agg(version::text, ',' ORDER BY version) FROM verbatix.schema_version";
    const QByteArray tablesOpenToRoles
        = "SELECT has_table_privilege('" + holderRole.toUtf8() + "', 'verbatix.records', 'INSERT')";
    struct Case
    {
        const char *name;
        QByteArray statement;
        // The lock leaves other roles' requests alone.
        bool othersGoOn;
    };
    const Case cases[] = {
        {"a lock for writing", "LOCK TABLE verbatix.records IN ROW EXCLUSIVE MODE", true},
        {"a read of the records", "SELECT count(*) FROM verbatix.records", true},
        {"the strongest lock", "LOCK TABLE verbatix.zones IN ACCESS EXCLUSIVE MODE", false},
    };
    int change = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(turnTheSchemaBackToVersionThree());
        // A machine of the user's that runs on the third version.
        SyncDevice &user = machine();
        sync(user);
        const auto holder = session(holderRole);
        const PostgresResult held = runTask(holder->execScript("BEGIN; " + c.statement));
        ASSERT_TRUE(held.ok) << held.error.toStdString();

        SyncDevice &upgrader = machine(Setup {{}, {}, std::chrono::milliseconds(50), {}, connectionOf(owner)});
        sync(upgrader);
        const SyncStatus waiting = upgrader.service->syncStatus();
        EXPECT_EQ(waiting.kind, SyncStatus::Kind::Error);
        EXPECT_TRUE(waiting.errorText.startsWith(QStringLiteral(
            "The sync server's tables cannot be updated yet: another connection is using them; retrying in ")))
            << waiting.errorText.toStdString();
        EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2,3"});
        EXPECT_EQ(server->query(QStringLiteral("postgres"), tablesOpenToRoles), QStringList {"t"})
            << "nothing of the upgrade is in place";
        if (c.othersGoOn) {
            user.store->addSnippet(snippet(QStringLiteral(";during%1").arg(++change)));
            sync(user);
            EXPECT_EQ(user.service->syncStatus(), SyncStatus::idle()) << "the upgrade's tries hold nobody up";
        }

        // The administrator's idle timeout, taking effect from now on.
        ASSERT_TRUE(runTask(holder->execScript("SET idle_in_transaction_session_timeout = '1s'")).ok);
        EXPECT_TRUE(waitUntil(
            [&] { return upgrader.service->syncStatus() == SyncStatus::idle(); }, std::chrono::milliseconds(30000)))
            << ::testing::PrintToString(upgrader.service->syncStatus());
        EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2,3,4,5"});
        EXPECT_EQ(server->query(QStringLiteral("postgres"), tablesOpenToRoles), QStringList {"f"});
        // The next case starts from the third version: no owner's machine
        // may bring it up to date before its transaction is open.
        stopMachines();
    }
}

} // namespace
