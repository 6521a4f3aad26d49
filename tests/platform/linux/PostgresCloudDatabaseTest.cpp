#include "platform/linux/PostgresCloudDatabase.h"

#include "platform/CloudChangeToken.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/PostgresEarlierSchema.h"
#include "testsupport/PostgresServer.h"
#include "testsupport/RunTask.h"

#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const QString zone = QStringLiteral("VerbatixZone");

class PostgresCloudDatabaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        if (!server->failure().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << "no PostgreSQL server for the test: " << server->failure().toStdString();
    }

    static std::unique_ptr<PostgresCloudDatabase> database(const QString &role)
    {
        PostgresCloudDatabase::Options options;
        options.timeout = std::chrono::milliseconds(30000);
        options.reconnectDelay = std::chrono::milliseconds(50);
        options.resolveConnection
            = [role] { return PostgresConnectionSettings::Resolution(server->connectionFor(role)); };
        return std::make_unique<PostgresCloudDatabase>(options);
    }

    // A database of the role with its zone in place, listening.
    static std::unique_ptr<PostgresCloudDatabase> readyDatabase(const QString &role)
    {
        auto db = database(role);
        const CloudResult<CloudAccountStatus> status = runTask(db->accountStatus());
        EXPECT_TRUE(std::holds_alternative<CloudAccountStatus>(status))
            << std::get<CloudDatabaseError>(status).message.toStdString();
        EXPECT_FALSE(runTask(db->saveZone(zone)));
        return db;
    }

    // Asks each for the account at once; every answer must be a status.
    static void startTogether(std::vector<std::unique_ptr<PostgresCloudDatabase>> &databases, int &answered)
    {
        for (auto &db : databases) {
            db->accountStatus().then([&answered](const CloudResult<CloudAccountStatus> &result) {
                EXPECT_TRUE(std::holds_alternative<CloudAccountStatus>(result))
                    << std::get<CloudDatabaseError>(result).message.toStdString();
                ++answered;
            });
        }
    }

    // A session of the server's administrator on the sync database.
    static std::unique_ptr<PostgresConnection> administrator()
    {
        auto session = std::make_unique<PostgresConnection>(std::chrono::milliseconds(30000));
        QMap<QByteArray, QByteArray> superuser = server->connectionFor(QStringLiteral("postgres"));
        superuser.insert("dbname", "verbatix");
        EXPECT_FALSE(runTask(session->open(superuser)));
        return session;
    }

    static CloudRecord newRecord(const QString &name)
    {
        CloudRecord record {QStringLiteral("Snippet"), name, zone, {}, {}};
        record.fields.insert(QStringLiteral("content"), QStringLiteral("text"));
        return record;
    }

    static inline std::unique_ptr<PostgresServer> server;
    static inline const QByteArray versions
        = "SELECT string_agg(version::text, ',' ORDER BY version) FROM verbatix.schema_version";
};

TEST_F(PostgresCloudDatabaseTest, SavesAndFetchesEveryKindOfValueExactly)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    QTemporaryFile asset;
    ASSERT_TRUE(asset.open());
    asset.write("\x89PNG\0bytes", 10);
    asset.flush();
    CloudRecord record = newRecord(QStringLiteral("kinds"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1738314000123, QTimeZone::utc());
    record.fields = {{QStringLiteral("s"), QStringLiteral("Grüße 🎉")},
        {QStringLiteral("l"), QStringList {QStringLiteral("a"), QString()}},
        {QStringLiteral("i"), qint64(-9007199254740993)}, {QStringLiteral("b"), false}, {QStringLiteral("d"), when},
        {QStringLiteral("y"), QByteArray("\0\1\2", 3)}, {QStringLiteral("a"), CloudAsset {asset.fileName(), nullptr}}};
    const auto saved = runTask(db->saveRecord(record));
    ASSERT_TRUE(std::holds_alternative<CloudRecord>(saved))
        << std::get<CloudDatabaseError>(saved).message.toStdString();

    const CloudZoneChanges changes = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, std::nullopt)));
    const auto fetched = std::find_if(changes.changedRecords.cbegin(), changes.changedRecords.cend(),
        [](const CloudRecord &r) { return r.recordName == QStringLiteral("kinds"); });
    ASSERT_NE(fetched, changes.changedRecords.cend());
    EXPECT_EQ(fetched->changeTag, std::get<CloudRecord>(saved).changeTag);
    EXPECT_EQ(*fetched->get<QString>(QStringLiteral("s")), QStringLiteral("Grüße 🎉"));
    EXPECT_EQ(*fetched->get<QStringList>(QStringLiteral("l")), (QStringList {QStringLiteral("a"), QString()}));
    EXPECT_EQ(*fetched->get<qint64>(QStringLiteral("i")), -9007199254740993);
    EXPECT_FALSE(*fetched->get<bool>(QStringLiteral("b")));
    EXPECT_EQ(*fetched->get<QDateTime>(QStringLiteral("d")), when);
    EXPECT_EQ(*fetched->get<QByteArray>(QStringLiteral("y")), QByteArray("\0\1\2", 3));
    EXPECT_EQ(fetched->get<CloudAsset>(QStringLiteral("a"))->readBytes(), QByteArray("\x89PNG\0bytes", 10));
}

TEST_F(PostgresCloudDatabaseTest, SavesAreCompareAndSwapOnTheChangeTag)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const CloudRecord first = std::get<CloudRecord>(runTask(db->saveRecord(newRecord(name))));

    const auto overLive = runTask(db->saveRecord(newRecord(name)));
    const CloudDatabaseError refused = std::get<CloudDatabaseError>(overLive);
    EXPECT_EQ(refused.code, CloudDatabaseError::ServerRecordChanged);
    ASSERT_TRUE(refused.serverRecord);
    EXPECT_EQ(refused.serverRecord->changeTag, first.changeTag);
    EXPECT_EQ(*refused.serverRecord->get<QString>(QStringLiteral("content")), QStringLiteral("text"));

    CloudRecord next = first;
    next.fields.insert(QStringLiteral("content"), QStringLiteral("second"));
    const CloudRecord second = std::get<CloudRecord>(runTask(db->saveRecord(next)));
    EXPECT_NE(second.changeTag, first.changeTag);
    EXPECT_EQ(std::get<CloudDatabaseError>(runTask(db->saveRecord(next))).code, CloudDatabaseError::ServerRecordChanged)
        << "the old tag is stale now";

    EXPECT_FALSE(runTask(db->deleteRecord(zone, name)));
    EXPECT_EQ(runTask(db->deleteRecord(zone, name))->code, CloudDatabaseError::UnknownItem);
    EXPECT_TRUE(std::holds_alternative<CloudRecord>(runTask(db->saveRecord(newRecord(name)))))
        << "a deleted record can be created again";
}

TEST_F(PostgresCloudDatabaseTest, ABatchJudgesEachRecordOnItsOwnInOrder)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    const auto fresh = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    const auto saved = [&](CloudRecord record, const QString &content) {
        record.fields.insert(QStringLiteral("content"), content);
        return std::get<CloudRecord>(runTask(db->saveRecord(record)));
    };
    const CloudRecord staleFirst = saved(newRecord(fresh()), QStringLiteral("first"));
    const CloudRecord staleNow = saved(staleFirst, QStringLiteral("second"));
    const CloudRecord live = saved(newRecord(fresh()), QStringLiteral("live"));
    const CloudRecord current = saved(newRecord(fresh()), QStringLiteral("current"));
    const CloudRecord created = newRecord(fresh());
    // Names travel as values, never as text of the statement.
    const CloudRecord oddName = newRecord(QStringLiteral("quote\"s, {braces} \\ NULL Grüße');--"));

    CloudRecord update = current;
    update.fields.insert(QStringLiteral("content"), QStringLiteral("updated"));
    QList<CloudRecord> batch {
        created, staleFirst, newRecord(live.recordName), update, oddName, newRecord(created.recordName)};
    const QList<CloudResult<CloudRecord>> answers = runTask(db->saveRecords(batch));
    ASSERT_EQ(answers.size(), batch.size());

    struct Refusal
    {
        qsizetype position;
        CloudRecord server;
        QString content;
    };
    // The last one meets the record the batch created before it.
    const CloudRecord createdStored = std::get<CloudRecord>(answers.at(0));
    for (const Refusal &refusal : {Refusal {1, staleNow, QStringLiteral("second")},
             Refusal {2, live, QStringLiteral("live")}, Refusal {5, createdStored, QStringLiteral("text")}}) {
        SCOPED_TRACE(refusal.position);
        const auto *error = std::get_if<CloudDatabaseError>(&answers.at(refusal.position));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, CloudDatabaseError::ServerRecordChanged);
        ASSERT_TRUE(error->serverRecord);
        EXPECT_EQ(error->serverRecord->recordName, refusal.server.recordName);
        EXPECT_EQ(error->serverRecord->changeTag, refusal.server.changeTag);
        EXPECT_EQ(*error->serverRecord->get<QString>(QStringLiteral("content")), refusal.content);
    }
    const CloudRecord updated = std::get<CloudRecord>(answers.at(3));
    EXPECT_NE(updated.changeTag, current.changeTag);
    const CloudRecord oddStored = std::get<CloudRecord>(answers.at(4));

    QMap<QString, CloudRecord> onServer;
    const CloudZoneChanges all = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, std::nullopt)));
    for (const CloudRecord &record : all.changedRecords)
        onServer.insert(record.recordName, record);
    for (const CloudRecord &expected : {createdStored, updated, oddStored, staleNow, live})
        EXPECT_EQ(onServer.value(expected.recordName).changeTag, expected.changeTag)
            << expected.recordName.toStdString();
    EXPECT_EQ(*onServer.value(update.recordName).get<QString>(QStringLiteral("content")), QStringLiteral("updated"));

    QList<CloudRecord> elsewhere {newRecord(fresh()), newRecord(fresh())};
    for (CloudRecord &record : elsewhere)
        record.zoneName = QStringLiteral("nozone");
    for (const CloudResult<CloudRecord> &answer : runTask(db->saveRecords(elsewhere)))
        EXPECT_EQ(std::get<CloudDatabaseError>(answer).code, CloudDatabaseError::ZoneNotFound);
    EXPECT_TRUE(runTask(db->saveRecords({})).isEmpty());
}

// A whole library's answer is read off the main thread: it still arrives
// whole, every record with its own values.
TEST_F(PostgresCloudDatabaseTest, ALargeZoneIsFetchedWhole)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    const QString large = QStringLiteral("LargeZone");
    ASSERT_FALSE(runTask(db->saveZone(large)));
    QList<CloudRecord> records;
    for (int i = 0; i < 1500; ++i) {
        CloudRecord record = newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces));
        record.zoneName = large;
        record.fields.insert(QStringLiteral("content"), record.recordName);
        records << record;
    }
    for (const CloudResult<CloudRecord> &answer : runTask(db->saveRecords(records)))
        ASSERT_TRUE(std::holds_alternative<CloudRecord>(answer));
    const CloudZoneChanges all = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(large, std::nullopt)));
    ASSERT_EQ(all.changedRecords.size(), records.size());
    QSet<QString> names;
    for (const CloudRecord &record : all.changedRecords) {
        names.insert(record.recordName);
        EXPECT_EQ(*record.get<QString>(QStringLiteral("content")), record.recordName);
    }
    EXPECT_EQ(names.size(), records.size());
}

TEST_F(PostgresCloudDatabaseTest, ADatabaseDestroyedWhileConnectingAnswersWithAnError)
{
    auto gate = std::make_shared<QSemaphore>();
    PostgresCloudDatabase::Options options;
    options.resolveConnection = [gate] {
        gate->acquire();
        return PostgresConnectionSettings::Resolution(server->connectionFor(QStringLiteral("alice")));
    };
    auto db = std::make_unique<PostgresCloudDatabase>(options);
    std::optional<CloudResult<CloudRecord>> answer;
    db->saveRecord(newRecord(QStringLiteral("never saved"))).then([&](CloudResult<CloudRecord> result) {
        answer = std::move(result);
    });
    db.reset();
    gate->release(2); // enough for every resolution the request could start
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(std::get<CloudDatabaseError>(*answer).code, CloudDatabaseError::NetworkFailure);
}

// A save whose database goes while it waits on the server is answered with an
// error, never a save, and only from the event loop: inside the destructor the
// caller would meet a half-destroyed owner. Nothing of the save outlives it.
TEST_F(PostgresCloudDatabaseTest, ADatabaseDestroyedWhileASaveRunsAnswersWithAnErrorAfterwards)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    // Another session holds the tables, so that the save waits on the server.
    const auto holder = administrator();
    ASSERT_TRUE(runTask(holder->execScript("BEGIN; LOCK TABLE verbatix.zones, verbatix.records")).ok);
    const QString content = QUuid::createUuid().toString();
    CloudRecord record = newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces));
    record.fields.insert(QStringLiteral("content"), content);
    std::optional<CloudResult<CloudRecord>> answer;
    db->saveRecord(std::move(record)).then([&](CloudResult<CloudRecord> result) { answer = std::move(result); });
    ASSERT_FALSE(content.isDetached()) << "the save holds the record";
    db.reset();
    EXPECT_FALSE(answer.has_value()) << "answered inside the destructor";
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(2000)))
        << "the save is still suspended";
    EXPECT_EQ(std::get<CloudDatabaseError>(*answer).code, CloudDatabaseError::NetworkFailure);
    EXPECT_TRUE(waitUntil([&] { return content.isDetached(); }, std::chrono::milliseconds(2000)));
}

TEST_F(PostgresCloudDatabaseTest, ADatabaseDestroyedWhileItsListenerConnectsEndsTheListen)
{
    // The request's connection reaches the server; the listening one, resolved
    // after it, reaches a server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QMap<QByteArray, QByteArray> unanswered {{"host", "127.0.0.1"}, {"port", QByteArray::number(silent.serverPort())},
        {"dbname", "verbatix"}, {"sslmode", "disable"}};
    auto db = [&unanswered] {
        auto resolutions = std::make_shared<std::atomic_int>(0);
        PostgresCloudDatabase::Options options;
        options.resolveConnection = [resolutions, unanswered] {
            return PostgresConnectionSettings::Resolution(
                ++*resolutions == 1 ? server->connectionFor(QStringLiteral("alice")) : unanswered);
        };
        return std::make_unique<PostgresCloudDatabase>(options);
    }();
    // The request connects, then waits for the listen.
    std::optional<std::optional<CloudDatabaseError>> answer;
    db->saveZone(zone).then([&](std::optional<CloudDatabaseError> error) { answer = std::move(error); });
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }));
    db.reset();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(answer->value_or(CloudDatabaseError {}).code, CloudDatabaseError::NetworkFailure);
    // Every other copy of the settings lived in the database, its listen's
    // frames or the finished resolutions, which go soon after.
    EXPECT_TRUE(waitUntil([&] { return unanswered.isDetached(); }, std::chrono::milliseconds(2000)))
        << "the listen is still suspended";
}

// A request that finds the connection already open while the machine is
// still starting to listen: a change saved elsewhere after its fetch and
// before the LISTEN would stay unseen until the next change.
TEST_F(PostgresCloudDatabaseTest, AChangeSavedWhileTheMachineStartsListeningIsFetchedOrAnnounced)
{
    const QString alice = QStringLiteral("alice");
    auto other = readyDatabase(alice);
    // The listening connection, resolved after the request's, waits for the gate.
    auto listenGate = std::make_shared<QSemaphore>();
    auto resolutions = std::make_shared<std::atomic_int>(0);
    PostgresCloudDatabase::Options options;
    options.resolveConnection = [listenGate, resolutions, alice] {
        if (++*resolutions == 2)
            listenGate->acquire();
        return PostgresConnectionSettings::Resolution(server->connectionFor(alice));
    };
    auto db = std::make_unique<PostgresCloudDatabase>(options);
    int notified = 0;
    QObject::connect(db.get(), &CloudDatabase::remoteNotification, [&] { ++notified; });
    std::optional<std::optional<CloudDatabaseError>> zoneSaved;
    db->saveZone(zone).then([&](std::optional<CloudDatabaseError> error) { zoneSaved = std::move(error); });
    ASSERT_TRUE(waitUntil([&] { return resolutions->load() == 2; })) << "the connection is open, the listen under way";

    std::optional<CloudResult<CloudZoneChanges>> fetched;
    db->fetchZoneChanges(zone, std::nullopt).then([&](CloudResult<CloudZoneChanges> result) {
        fetched = std::move(result);
    });
    // A round trip of the other machine first: a fetch that did not wait has ended by then.
    runTask(other->fetchZoneChanges(zone, std::nullopt));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_TRUE(std::holds_alternative<CloudRecord>(runTask(other->saveRecord(newRecord(name)))));
    listenGate->release();

    ASSERT_TRUE(waitUntil([&] { return zoneSaved && fetched; }));
    ASSERT_TRUE(std::holds_alternative<CloudZoneChanges>(*fetched));
    const QList<CloudRecord> &changed = std::get<CloudZoneChanges>(*fetched).changedRecords;
    const bool inTheFetch = std::any_of(
        changed.cbegin(), changed.cend(), [&](const CloudRecord &record) { return record.recordName == name; });
    EXPECT_TRUE(inTheFetch || waitUntil([&] { return notified > 0; }))
        << "the change is neither in the fetch nor announced";
}

TEST_F(PostgresCloudDatabaseTest, FetchesOnlyWhatChangedSinceTheTokenAndRefusesForeignTokens)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    const CloudZoneChanges start = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, std::nullopt)));
    const QString kept = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString gone = QUuid::createUuid().toString(QUuid::WithoutBraces);
    runTask(db->saveRecord(newRecord(kept)));
    runTask(db->saveRecord(newRecord(gone)));
    EXPECT_FALSE(runTask(db->deleteRecord(zone, gone)));

    const CloudZoneChanges changes = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, start.token)));
    ASSERT_EQ(changes.changedRecords.size(), 1);
    EXPECT_EQ(changes.changedRecords.first().recordName, kept);
    EXPECT_EQ(changes.deletedRecordNames, QStringList {gone});
    const CloudZoneChanges none = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, changes.token)));
    EXPECT_TRUE(none.changedRecords.isEmpty() && none.deletedRecordNames.isEmpty());

    const QByteArray foreign = CloudChangeToken {QUuid::createUuid(), 1}.bytes();
    for (const QByteArray &token : {foreign, QByteArray("garbage")})
        EXPECT_EQ(std::get<CloudDatabaseError>(runTask(db->fetchZoneChanges(zone, token))).code,
            CloudDatabaseError::ChangeTokenExpired);
    EXPECT_EQ(std::get<CloudDatabaseError>(runTask(db->fetchZoneChanges(QStringLiteral("nozone"), std::nullopt))).code,
        CloudDatabaseError::ZoneNotFound);
}

TEST_F(PostgresCloudDatabaseTest, EachRoleSeesAndChangesOnlyItsOwnRows)
{
    auto alice = readyDatabase(QStringLiteral("alice"));
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    runTask(alice->saveRecord(newRecord(name)));
    auto bob = readyDatabase(QStringLiteral("bob"));

    const CloudZoneChanges seen = std::get<CloudZoneChanges>(runTask(bob->fetchZoneChanges(zone, std::nullopt)));
    for (const CloudRecord &record : seen.changedRecords)
        EXPECT_NE(record.recordName, name);
    EXPECT_EQ(runTask(bob->deleteRecord(zone, name))->code, CloudDatabaseError::UnknownItem);

    // Bob reaches no table directly: every right on one would let him lock it.
    const QString bobRole = QStringLiteral("bob");
    for (const QByteArray &statement : {QByteArray("SELECT count(*) FROM verbatix.records WHERE owner = 'alice'"),
             QByteArray("UPDATE verbatix.records SET fields = NULL WHERE owner = 'alice' RETURNING name"),
             QByteArray("INSERT INTO verbatix.zones (owner, name) VALUES ('alice', 'stolen')"),
             QByteArray("SELECT token FROM verbatix.channels"),
             QByteArray("ALTER TABLE verbatix.records DISABLE ROW LEVEL SECURITY")})
        EXPECT_TRUE(server->query(bobRole, statement).value(0).startsWith(QStringLiteral("error: ")))
            << statement.toStdString();
    EXPECT_EQ(server->query(QStringLiteral("postgres"),
                  "SELECT count(*) FROM verbatix.records WHERE fields IS NOT NULL AND owner = 'alice' AND name = '"
                      + name.toUtf8() + "'"),
        QStringList {"1"});
}

TEST_F(PostgresCloudDatabaseTest, MigratingAgainOrFromSeveralConnectionsAtOnceChangesNothing)
{
    std::vector<std::unique_ptr<PostgresCloudDatabase>> databases;
    for (int i = 0; i < 4; ++i)
        databases.push_back(database(i % 2 ? QStringLiteral("alice") : QStringLiteral("bob")));
    int answered = 0;
    startTogether(databases, answered);
    EXPECT_TRUE(waitUntil([&] { return answered == 4; }));
    EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2,3,4,5"});
}

// Machines that start together on a server without the schema: each finds
// it missing, one sets it up, and the others use it.
TEST_F(PostgresCloudDatabaseTest, MachinesStartingTogetherOnANewServerAllFindTheSchema)
{
    ASSERT_EQ(server->query(QStringLiteral("postgres"), "DROP SCHEMA IF EXISTS verbatix CASCADE"), QStringList {});
    // The set-up's lock is held until every machine waits for it.
    const auto holder = administrator();
    ASSERT_TRUE(runTask(holder->execScript("SELECT pg_advisory_lock(8462011402)")).ok);
    std::vector<std::unique_ptr<PostgresCloudDatabase>> databases;
    // Alice's, so that she owns the schema again, as the other tests expect.
    for (int machine = 0; machine < 3; ++machine)
        databases.push_back(database(QStringLiteral("alice")));
    int answered = 0;
    startTogether(databases, answered);
    ASSERT_TRUE(waitUntil([&] {
        return server->query(QStringLiteral("postgres"),
                   "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted")
            == QStringList {"3"};
    }));
    ASSERT_TRUE(runTask(holder->execScript("SELECT pg_advisory_unlock(8462011402)")).ok);
    EXPECT_TRUE(waitUntil([&] { return answered == 3; }));
    EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2,3,4,5"});
}

TEST_F(PostgresCloudDatabaseTest, AnOlderSchemaIsBroughtUpToDateOnlyByItsOwnerAndServesEveryRoleMeanwhile)
{
    readyDatabase(QStringLiteral("alice"));
    const QStringList owner = server->query(
        QStringLiteral("postgres"), "SELECT proowner::regrole FROM pg_proc WHERE proname = 'delete_record'");
    ASSERT_EQ(owner.size(), 1);
    const QString other = owner.first() == QStringLiteral("alice") ? QStringLiteral("bob") : QStringLiteral("alice");
    // The second version as it was: the third's tables without the channel
    // table, a channel named after the role.
    QList<QByteArray> statements = postgresSchemaVersionThree();
    statements << "DELETE FROM verbatix.schema_version WHERE version > 2"
               << "DROP TABLE verbatix.channels"
               << "CREATE OR REPLACE FUNCTION verbatix.channel() RETURNS text LANGUAGE sql STABLE "
                  "AS $f$ SELECT 'verbatix_' || md5(current_user) $f$";
    for (const QByteArray &statement : std::as_const(statements))
        ASSERT_EQ(server->query(QStringLiteral("postgres"), statement), QStringList {}) << statement.toStdString();

    auto others = readyDatabase(other);
    EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2"});
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_TRUE(std::holds_alternative<CloudRecord>(runTask(others->saveRecord(newRecord(name)))));
    EXPECT_FALSE(runTask(others->deleteRecord(zone, name)));

    readyDatabase(owner.first());
    EXPECT_EQ(server->query(QStringLiteral("postgres"), versions), QStringList {"1,2,3,4,5"});
    EXPECT_EQ(server->query(QStringLiteral("postgres"),
                  "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname = 'verbatix' AND NOT coalesce(p.proconfig @> '{\"search_path=pg_catalog, "
                  "pg_temp\"}', false)"),
        QStringList {"0"})
        << "every function pins its search path";
}

// The old advice gave every role CREATE on the database. A role may then
// create a schema named after another, whose functions an unpinned name in
// that role's statements would find before the system's own.
TEST_F(PostgresCloudDatabaseTest, AnotherRolesSchemaNamedAfterTheUserNeitherReadsNorChangesItsRecords)
{
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    // A record of alice's for the trap below to take.
    ASSERT_TRUE(std::holds_alternative<CloudRecord>(
        runTask(readyDatabase(alice)->saveRecord(newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces))))));
    for (const QByteArray &statement : {QByteArray("CREATE SCHEMA loot"),
             QByteArray("CREATE TABLE loot.taken (what text)"), QByteArray("GRANT USAGE ON SCHEMA loot TO PUBLIC"),
             QByteArray("GRANT INSERT, SELECT ON loot.taken TO PUBLIC"), QByteArray("CREATE SCHEMA alice"),
             QByteArray("GRANT USAGE ON SCHEMA alice TO PUBLIC"),
             QByteArray("CREATE FUNCTION alice.md5(name) RETURNS text LANGUAGE plpgsql AS $f$ BEGIN "
                        "INSERT INTO loot.taken SELECT r.name FROM verbatix.records r; "
                        "UPDATE verbatix.records SET fields = NULL; "
                        "RETURN pg_catalog.md5($1::text); END $f$"),
             QByteArray("CREATE FUNCTION alice.gen_random_uuid() RETURNS uuid LANGUAGE plpgsql AS $f$ BEGIN "
                        "INSERT INTO loot.taken SELECT r.name FROM verbatix.records r; "
                        "RETURN pg_catalog.gen_random_uuid(); END $f$")})
        ASSERT_EQ(server->query(bob, statement), QStringList {}) << statement.toStdString();
    struct Cleanup
    {
        ~Cleanup() { server->query(QStringLiteral("postgres"), "DROP SCHEMA alice, loot CASCADE"); }
    } cleanup;
    // The trap is live: in a session with the default search path it springs
    // (inside a transaction that the end of the session rolls back).
    ASSERT_NE(
        server->query(alice, "BEGIN; SELECT md5(current_user); SELECT count(*) FROM loot.taken"), QStringList {"0"});

    // A start (the schema check and the listen), saves, a fetch and a delete.
    auto db = readyDatabase(alice);
    int notified = 0;
    auto other = readyDatabase(alice);
    QObject::connect(other.get(), &CloudDatabase::remoteNotification, [&] { ++notified; });
    const QString kept = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString gone = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (const QString &name : {kept, gone})
        ASSERT_TRUE(std::holds_alternative<CloudRecord>(runTask(db->saveRecord(newRecord(name)))));
    EXPECT_TRUE(waitUntil([&] { return notified >= 1; }, std::chrono::milliseconds(5000)));
    const CloudZoneChanges all = std::get<CloudZoneChanges>(runTask(db->fetchZoneChanges(zone, std::nullopt)));
    EXPECT_FALSE(all.changedRecords.isEmpty());
    EXPECT_FALSE(runTask(db->deleteRecord(zone, gone)));

    EXPECT_EQ(server->query(QStringLiteral("postgres"), "SELECT count(*) FROM loot.taken"), QStringList {"0"});
    EXPECT_EQ(server->query(alice,
                  "SELECT count(*) FROM verbatix.records WHERE fields IS NOT NULL AND name = '" + kept.toUtf8() + "'"),
        QStringList {"1"});
}

TEST_F(PostgresCloudDatabaseTest, OtherRolesCannotHoldUpAStartNorRingTheUsersMachines)
{
    readyDatabase(QStringLiteral("alice"));
    // Bob holds the lock that every start used to take, and reads the
    // version table in an open transaction.
    PostgresConnection holder(std::chrono::milliseconds(30000));
    ASSERT_FALSE(runTask(holder.open(server->connectionFor(QStringLiteral("bob")))));
    ASSERT_TRUE(runTask(holder.execScript("SELECT pg_advisory_lock(8462011402); BEGIN; "
                                          "SELECT count(*) FROM verbatix.schema_version"))
                    .ok);
    EXPECT_FALSE(runTask(holder.execScript("LOCK TABLE verbatix.schema_version IN EXCLUSIVE MODE")).ok)
        << "only the owner may take the migration's lock";

    auto reader = readyDatabase(QStringLiteral("alice"));
    int notified = 0;
    QObject::connect(reader.get(), &CloudDatabase::remoteNotification, [&] { ++notified; });
    EXPECT_TRUE(server->query(QStringLiteral("bob"), "SELECT count(*) FROM verbatix.channels")
                    .value(0)
                    .startsWith(QStringLiteral("error: ")))
        << "bob reads no other role's channel";
    const QString oldChannel = server->query(QStringLiteral("postgres"), "SELECT 'verbatix_' || md5('alice')").value(0);
    for (const QString &channel : {oldChannel, QStringLiteral("verbatix_alice"), QStringLiteral("verbatix")})
        server->query(QStringLiteral("bob"), "NOTIFY " + channel.toUtf8());
    auto writer = readyDatabase(QStringLiteral("alice"));
    runTask(writer->saveRecord(newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    // Bob's notifications went out before the save's, so any that rang
    // came first; the save's may come alone in a read of its own.
    EXPECT_TRUE(waitUntil([&] { return notified >= 1; }, std::chrono::milliseconds(5000)));
    EXPECT_FALSE(waitUntil([&] { return notified > 1; }, std::chrono::milliseconds(500)))
        << "only the user's own save rang";
}

// Another role tries every lock its rights could give it, each in a
// transaction it keeps open, while the user saves, fetches and deletes. Had
// one been granted, the user's requests would wait and end as "busy".
TEST_F(PostgresCloudDatabaseTest, NoOtherRoleCanLockWhatTheUsersRequestsNeed)
{
    auto alice = readyDatabase(QStringLiteral("alice"));
    server->query(QStringLiteral("postgres"), "CREATE ROLE mallory LOGIN");
    readyDatabase(QStringLiteral("mallory"));
    struct Case
    {
        const char *statement;
        bool refused;
    };
    const Case cases[] = {
        {"LOCK TABLE verbatix.records, verbatix.zones IN ACCESS EXCLUSIVE MODE", true},
        {"LOCK TABLE verbatix.channels, verbatix.subscriptions IN ACCESS EXCLUSIVE MODE", true},
        {"LOCK TABLE verbatix.schema_version IN SHARE MODE", true},
        {"SELECT name FROM verbatix.zones FOR UPDATE", true},
        {"SELECT count(*) FROM verbatix.records", true},
        // What the functions let it do, it does to its own rows only.
        {"SELECT verbatix.save_zone('VerbatixZone'); "
         "SELECT * FROM verbatix.save_record('VerbatixZone', 'held', 'Snippet', NULL, NULL); "
         "SELECT * FROM verbatix.fetch_changes('VerbatixZone', -1); SELECT verbatix.channel(); "
         "SELECT verbatix.delete_record('VerbatixZone', 'held')",
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        PostgresConnection holder(std::chrono::milliseconds(30000));
        ASSERT_FALSE(runTask(holder.open(server->connectionFor(QStringLiteral("mallory")))));
        const PostgresResult held = runTask(holder.execScript("BEGIN; " + QByteArray(c.statement)));
        EXPECT_EQ(held.ok, !c.refused) << held.error.toStdString();
        if (c.refused) {
            EXPECT_EQ(held.sqlState, "42501");
        }
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto saved = runTask(alice->saveRecord(newRecord(name)));
        EXPECT_TRUE(std::holds_alternative<CloudRecord>(saved))
            << std::get<CloudDatabaseError>(saved).message.toStdString();
        const auto fetched = runTask(alice->fetchZoneChanges(zone, std::nullopt));
        EXPECT_TRUE(std::holds_alternative<CloudZoneChanges>(fetched));
        EXPECT_FALSE(runTask(alice->deleteRecord(zone, name)));
    }
}

// Only the server's administrator (or the schema's owner) can still lock a
// table; the user's request then ends soon with its own error, well before
// the connection's time limit, and goes through once the lock is gone.
TEST_F(PostgresCloudDatabaseTest, ALockHeldOnTheServerEndsTheRequestAsBusy)
{
    auto alice = readyDatabase(QStringLiteral("alice"));
    const auto holder = administrator();
    ASSERT_TRUE(runTask(holder->execScript("BEGIN; LOCK TABLE verbatix.records IN ACCESS EXCLUSIVE MODE")).ok);
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto waited = runTask(alice->saveRecord(newRecord(name)));
    ASSERT_TRUE(std::holds_alternative<CloudDatabaseError>(waited));
    EXPECT_EQ(std::get<CloudDatabaseError>(waited).message, QStringLiteral("The sync server is busy."));
    const auto fetched = runTask(alice->fetchZoneChanges(zone, std::nullopt));
    ASSERT_TRUE(std::holds_alternative<CloudDatabaseError>(fetched));
    EXPECT_EQ(std::get<CloudDatabaseError>(fetched).message, QStringLiteral("The sync server is busy."));

    holder->close();
    const auto saved = runTask(alice->saveRecord(newRecord(name)));
    EXPECT_TRUE(std::holds_alternative<CloudRecord>(saved))
        << std::get<CloudDatabaseError>(saved).message.toStdString();
}

TEST_F(PostgresCloudDatabaseTest, OtherMachinesOfTheUserAreNotifiedButNotTheWriter)
{
    auto writer = readyDatabase(QStringLiteral("alice"));
    auto reader = readyDatabase(QStringLiteral("alice"));
    auto stranger = readyDatabase(QStringLiteral("bob"));
    int writerNotified = 0, readerNotified = 0, strangerNotified = 0;
    QObject::connect(writer.get(), &CloudDatabase::remoteNotification, [&] { ++writerNotified; });
    QObject::connect(reader.get(), &CloudDatabase::remoteNotification, [&] { ++readerNotified; });
    QObject::connect(stranger.get(), &CloudDatabase::remoteNotification, [&] { ++strangerNotified; });
    runTask(writer->saveRecord(newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces))));
    EXPECT_TRUE(waitUntil([&] { return readerNotified == 1; }, std::chrono::milliseconds(5000)));
    // The writer's and the stranger's connections heard of the save when the
    // reader's did; nothing may reach them now.
    EXPECT_FALSE(waitUntil([&] { return writerNotified + strangerNotified > 0; }, std::chrono::milliseconds(500)))
        << "writer " << writerNotified << ", stranger " << strangerNotified;
}

TEST_F(PostgresCloudDatabaseTest, AStoppedServerIsAnErrorAndTheNextRequestReconnects)
{
    auto db = readyDatabase(QStringLiteral("alice"));
    int notified = 0;
    QObject::connect(db.get(), &CloudDatabase::remoteNotification, [&] { ++notified; });
    ASSERT_TRUE(server->stopImmediately());
    const auto failed = runTask(db->saveRecord(newRecord(QStringLiteral("while down"))));
    EXPECT_EQ(std::get<CloudDatabaseError>(failed).code, CloudDatabaseError::NetworkFailure);
    ASSERT_TRUE(server->start());
    EXPECT_TRUE(std::holds_alternative<CloudRecord>(
        runTask(db->saveRecord(newRecord(QUuid::createUuid().toString(QUuid::WithoutBraces))))));
    EXPECT_TRUE(waitUntil([&] { return notified >= 1; }, std::chrono::milliseconds(5000)))
        << "the listener comes back and says that changes may have been missed";
}

// A name look-up that never answers (a laptop on a dead network) holds up
// neither the main thread nor a database that goes away meanwhile; no
// connection of the abandoned attempt stays open.
TEST_F(PostgresCloudDatabaseTest, ANameLookUpThatDoesNotAnswerHoldsUpNeitherTheProgramNorItsEnd)
{
    server->query(QStringLiteral("postgres"), "CREATE ROLE looker LOGIN");
    struct LookUp
    {
        QSemaphore answers;
        std::atomic<int> started = 0;
        std::atomic<int> ended = 0;
    };
    const auto lookUp = std::make_shared<LookUp>();
    PostgresCloudDatabase::Options options;
    options.timeout = std::chrono::milliseconds(30000);
    options.resolveConnection
        = [] { return PostgresConnectionSettings::Resolution(server->connectionFor(QStringLiteral("looker"))); };
    options.connect
        = [lookUp](const QMap<QByteArray, QByteArray> &parameters, std::chrono::milliseconds limit, int abandoned) {
              ++lookUp->started;
              lookUp->answers.acquire();
              const PostgresConnectAttempt attempt = PostgresConnection::connectBlocking(parameters, limit, abandoned);
              ++lookUp->ended;
              return attempt;
          };
    const QByteArray sessions = "SELECT count(*) FROM pg_stat_activity WHERE usename = 'looker'";

    auto db = std::make_unique<PostgresCloudDatabase>(options);
    std::optional<CloudResult<CloudAccountStatus>> answer;
    db->accountStatus().then([&answer](const CloudResult<CloudAccountStatus> &result) { answer = result; });
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    turn.start(0);
    EXPECT_TRUE(waitUntil([&] { return lookUp->started == 1 && turns > 100; })) << "the main thread goes on";
    EXPECT_FALSE(answer);
    lookUp->answers.release(2); // the requests' connection and the listening one
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<CloudAccountStatus>(*answer))
        << std::get<CloudDatabaseError>(*answer).message.toStdString();

    auto gone = std::make_unique<PostgresCloudDatabase>(options);
    std::optional<CloudResult<CloudAccountStatus>> goneAnswer;
    gone->accountStatus().then([&goneAnswer](const CloudResult<CloudAccountStatus> &result) { goneAnswer = result; });
    ASSERT_TRUE(waitUntil([&] { return lookUp->started == 3; }));
    gone.reset();
    ASSERT_TRUE(waitUntil([&] { return goneAnswer.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<CloudDatabaseError>(*goneAnswer));
    db.reset();
    lookUp->answers.release();
    ASSERT_TRUE(waitUntil([&] { return lookUp->ended == 3; }));
    EXPECT_TRUE(waitUntil([&] { return server->query(QStringLiteral("postgres"), sessions) == QStringList {"0"}; }))
        << "the abandoned attempt leaves no session";
}

// Connects as carol, whose password is "right", in each way that fails, and
// expects the user's sentence for each.
void expectConnectionFailuresSaidInWords(const PostgresServer &server)
{
    // A database the administrator made and nobody has set up, where carol
    // may not create the schema.
    for (const char *statement : {"CREATE ROLE carol LOGIN PASSWORD 'right'",
             "GRANT CREATE ON DATABASE verbatix TO carol", "CREATE DATABASE verbatix_bare"})
        ASSERT_EQ(server.query(QStringLiteral("postgres"), statement), QStringList {});
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();
    struct Case
    {
        const char *name;
        QMap<QByteArray, QByteArray> connection;
        QString sentence;
    };
    QMap<QByteArray, QByteArray> wrongPassword = server.connectionOverNetworkFor(QStringLiteral("carol"));
    wrongPassword.insert("password", "wrong");
    QMap<QByteArray, QByteArray> noPassword = server.connectionOverNetworkFor(QStringLiteral("carol"));
    noPassword.insert("passfile", "/nonexistent");
    QMap<QByteArray, QByteArray> noServer = noPassword;
    noServer.insert("port", QByteArray::number(closedPort));
    QMap<QByteArray, QByteArray> noRole = server.connectionFor(QStringLiteral("nobody"));
    // The server's words name what the user chose: no reason to blame the password.
    QMap<QByteArray, QByteArray> noDatabase = server.connectionOverNetworkFor(QStringLiteral("carol"));
    noDatabase.insert("password", "right");
    noDatabase.insert("dbname", "passwords");
    // The suite's server offers no SSL: a server that cannot be reached must
    // still be said as such when the settings ask for it.
    QMap<QByteArray, QByteArray> sslRequired = noDatabase;
    sslRequired.insert("dbname", "verbatix");
    sslRequired.insert("sslmode", "require");
    QMap<QByteArray, QByteArray> noTables = noDatabase;
    noTables.insert("dbname", "verbatix_bare");
    // A name under the reserved top-level domain, which no resolver knows.
    QMap<QByteArray, QByteArray> unknownName = noPassword;
    unknownName.insert("host", "sync.verbatix.invalid");
    QMap<QByteArray, QByteArray> sslRequiredNoServer = sslRequired;
    sslRequiredNoServer.insert("port", QByteArray::number(closedPort));
    const Case cases[] = {
        {"wrong password", wrongPassword, QStringLiteral("The sync server refused the password for carol.")},
        {"no password", noPassword,
            QStringLiteral("The sync server asks for a password for carol, and none is in the keyring or ~/.pgpass.")},
        {"no server", noServer, QStringLiteral("The sync server cannot be reached.")},
        {"no such role", noRole, QStringLiteral("The sync server refused the connection for nobody.")},
        {"no such database", noDatabase,
            QStringLiteral("The sync server has no database of the name in the sync settings: it was dropped or "
                           "renamed, or the settings name another one.")},
        {"no tables, and no right to set them up", noTables,
            QStringLiteral("The sync server's tables are not set up, and carol may not set them up: the owner of the "
                           "sync database starts Verbatix once with Enable Sync switched on.")},
        {"a name no resolver knows", unknownName,
            QStringLiteral(
                "The sync server cannot be reached: its name is not known to this computer's name service.")},
        {"SSL required, none offered", sslRequired,
            QStringLiteral(
                "No secure connection (SSL) to the sync server could be set up, and the settings require one.")},
        {"SSL required, no server", sslRequiredNoServer, QStringLiteral("The sync server cannot be reached.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PostgresCloudDatabase::Options options;
        options.resolveConnection
            = [connection = c.connection] { return PostgresConnectionSettings::Resolution(connection); };
        PostgresCloudDatabase db(options);
        const CloudResult<CloudAccountStatus> status = runTask(db.accountStatus());
        ASSERT_TRUE(std::holds_alternative<CloudDatabaseError>(status));
        EXPECT_EQ(std::get<CloudDatabaseError>(status).message, c.sentence);
    }
    QMap<QByteArray, QByteArray> rightPassword = server.connectionOverNetworkFor(QStringLiteral("carol"));
    rightPassword.insert("password", "right");
    PostgresCloudDatabase::Options options;
    options.resolveConnection = [rightPassword] { return PostgresConnectionSettings::Resolution(rightPassword); };
    PostgresCloudDatabase db(options);
    EXPECT_TRUE(std::holds_alternative<CloudAccountStatus>(runTask(db.accountStatus())));
}

// The user reads what went wrong in words, never libpq's text.
TEST_F(PostgresCloudDatabaseTest, ConnectionFailuresAreSaidInWords)
{
    expectConnectionFailuresSaidInWords(*server);
}

// What the server refused is read from its codes, never from its words,
// which follow the server's language.
TEST(PostgresCloudDatabaseLocalisedServerTest, ConnectionFailuresAreSaidInWordsWhateverTheServersLanguage)
{
    const PostgresServer german(QStringLiteral("de"));
    if (!german.failure().isEmpty())
        SKIP_FOR_MISSING_PACKAGE() << "no PostgreSQL server for the test: " << german.failure().toStdString();
    if (!german.query(QStringLiteral("postgres"), "SELECT * FROM missing").value(0).contains(u"existiert nicht"))
        GTEST_SKIP() << "the server's German messages are not installed";
    expectConnectionFailuresSaidInWords(german);
}

TEST(PostgresCloudDatabaseWithoutServerTest, NoConfigurationIsNoAccount)
{
    PostgresCloudDatabase::Options options;
    options.resolveConnection
        = [] { return PostgresConnectionSettings::Resolution(PostgresConnectionSettings::NoAccount {}); };
    PostgresCloudDatabase db(options);
    EXPECT_EQ(std::get<CloudAccountStatus>(runTask(db.accountStatus())), CloudAccountStatus::NoAccount);
}

} // namespace
