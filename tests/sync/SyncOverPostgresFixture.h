#pragma once

#include "PostgresRoleTest.h"
#include "SyncDevice.h"

#include "platform/linux/PostgresCloudDatabase.h"
#include "testsupport/PostgresEarlierSchema.h"
#include "testsupport/RunTask.h"

#include <QDir>

// Machines of the test's role syncing through the test's PostgreSQL server,
// each with its own library, outbox and connection, in this process.
class SyncOverPostgresFixture : public PostgresRoleTest
{
protected:
    void TearDown() override
    {
        stopMachines();
        PostgresRoleTest::TearDown();
    }

    void stopMachines()
    {
        // Cycles that notifications started must not outlive their machine.
        for (const auto &device : devices)
            waitUntil([&] { return settled(*device); });
        devices.clear();
        databases.clear();
    }

    static bool settled(const SyncDevice &device)
    {
        return device.service->syncStatus().kind != SyncStatus::Kind::Syncing && !device.service->pendingResync();
    }

    // A cycle that a notification started (the listener back after a
    // restart announces one) takes the request as its re-run: the request
    // has ended when that cycle has.
    static void sync(SyncDevice &device)
    {
        device.sync();
        ASSERT_TRUE(waitUntil([&] { return settled(device); }));
    }

    struct Setup
    {
        QList<Snippet> snippets;
        QList<SnippetGroup> groups;
        // The machine tries a failed cycle again by itself after this, as
        // the application does (none: only when the test asks).
        std::optional<std::chrono::milliseconds> firstRetryDelay;
        std::function<QDateTime()> clock;
        // Where the machine connects, asked at each connection (none: the
        // test's role on the test's database).
        std::function<PostgresConnectionSettings::Resolution()> connection;
        // The "Enable Sync" setting at the machine's start.
        bool syncEnabled = true;
    };

    SyncDevice &machine(const QList<Snippet> &snippets = {},
        std::optional<std::chrono::milliseconds> firstRetryDelay = std::nullopt,
        std::function<QDateTime()> deviceClock = {})
    {
        return machine(Setup {snippets, {}, firstRetryDelay, std::move(deviceClock), {}});
    }

    SyncDevice &machine(Setup setup)
    {
        PostgresCloudDatabase::Options options;
        options.timeout = std::chrono::milliseconds(30000);
        options.reconnectDelay = std::chrono::milliseconds(50);
        options.resolveConnection = setup.connection ? setup.connection : [connection = server->connectionFor(role)] {
            return PostgresConnectionSettings::Resolution(connection);
        };
        databases.push_back(std::make_unique<PostgresCloudDatabase>(options));
        const QString folder = dataPath(QString::number(devices.size()));
        QDir().mkpath(folder);
        devices.push_back(std::make_unique<SyncDevice>(unused, folder));
        SyncDevice &device = *devices.back();
        device.otherDatabase = databases.back().get();
        device.firstRetryDelay = setup.firstRetryDelay;
        device.syncEnabled = setup.syncEnabled;
        if (setup.clock)
            device.clock = setup.clock;
        device.start(setup.snippets, setup.groups);
        device.waitForLoad();
        // As the application shell does: a notification starts a cycle.
        QObject::connect(databases.back().get(), &CloudDatabase::remoteNotification, device.service.get(),
            [&device] { device.service->performSync(); });
        return device;
    }

    // A session of another role (or the administrator) on the database.
    static std::unique_ptr<PostgresConnection> session(const QString &sessionRole)
    {
        auto connection = std::make_unique<PostgresConnection>(std::chrono::milliseconds(30000));
        QMap<QByteArray, QByteArray> parameters = server->connectionFor(sessionRole);
        parameters.insert("dbname", "verbatix");
        EXPECT_FALSE(runTask(connection->open(parameters)));
        return connection;
    }

    // The schema's owner becomes a new role, who upgrades it later.
    static void makeOwnerOfTheSchema(const QString &owner)
    {
        newRole(owner);
        ASSERT_EQ(server->query(QStringLiteral("postgres"), "GRANT CREATE ON DATABASE verbatix TO " + owner.toUtf8()),
            QStringList {});
        ASSERT_TRUE(std::holds_alternative<CloudAccountStatus>(runTask(databaseOf(owner)->accountStatus())));
        const QByteArray schemaOwner = "SELECT relowner::regrole::text FROM pg_class WHERE oid = "
                                       "'verbatix.schema_version'::regclass";
        const QString ownerNow = server->query(QStringLiteral("postgres"), schemaOwner).value(0);
        ASSERT_EQ(server->query(QStringLiteral("postgres"), "ALTER SCHEMA verbatix OWNER TO " + owner.toUtf8()),
            QStringList {});
        ASSERT_EQ(server->query(
                      QStringLiteral("postgres"), "REASSIGN OWNED BY " + ownerNow.toUtf8() + " TO " + owner.toUtf8()),
            QStringList {});
    }

    static void turnTheSchemaBackToVersionThree()
    {
        for (const QByteArray &statement : postgresSchemaVersionThree())
            ASSERT_EQ(server->query(QStringLiteral("postgres"), statement), QStringList {}) << statement.toStdString();
    }

    static std::unique_ptr<PostgresCloudDatabase> databaseOf(const QString &owner)
    {
        PostgresCloudDatabase::Options options;
        options.resolveConnection = connectionOf(owner);
        return std::make_unique<PostgresCloudDatabase>(options);
    }

    static std::function<PostgresConnectionSettings::Resolution()> connectionOf(const QString &owner)
    {
        return
            [connection = server->connectionFor(owner)] { return PostgresConnectionSettings::Resolution(connection); };
    }

    // A new ordinary role, as an administrator makes one.
    static QString newRole(const QString &name)
    {
        EXPECT_EQ(server->query(QStringLiteral("postgres"), "CREATE ROLE " + name.toUtf8() + " LOGIN"), QStringList {});
        return name;
    }

    // The live records of the owner in a database, counted by the administrator.
    static int recordsIn(const QByteArray &database, const QString &owner)
    {
        PostgresConnection administrator(std::chrono::milliseconds(30000));
        QMap<QByteArray, QByteArray> parameters = server->connectionFor(QStringLiteral("postgres"));
        parameters.insert("dbname", database);
        if (runTask(administrator.open(parameters)))
            return -1;
        const PostgresResult counted = runTask(administrator.execScript(
            "SELECT count(*) FROM verbatix.records WHERE NOT deleted AND owner = '" + owner.toUtf8() + "'"));
        return counted.ok && !counted.rows.isEmpty() ? counted.rows.first().value(0).value_or("-1").toInt() : -1;
    }

    // Every progress text the machine's status shows from now on.
    static std::shared_ptr<QStringList> progressTexts(SyncDevice &device)
    {
        auto texts = std::make_shared<QStringList>();
        QObject::connect(device.service.get(), &SyncService::syncStatusChanged, [texts, &device] {
            if (!device.service->syncStatus().progressText.isEmpty())
                *texts << device.service->syncStatus().progressText;
        });
        return texts;
    }

    static bool holds(SyncDevice &device, const QString &abbreviation)
    {
        const QList<Snippet> snippets = device.store->snippets();
        return std::any_of(snippets.cbegin(), snippets.cend(),
            [&](const Snippet &s) { return s.abbreviation == abbreviation && !s.isDeleted(); });
    }

    FakeCloudServer unused;
    std::vector<std::unique_ptr<PostgresCloudDatabase>> databases;
    std::vector<std::unique_ptr<SyncDevice>> devices;
};
