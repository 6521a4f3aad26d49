#pragma once

#include "testsupport/IsolatedDataTest.h"
#include "testsupport/MissingPackage.h"
#include "testsupport/PostgresServer.h"

#include <memory>

// A private PostgreSQL server per suite and a fresh role per test, which
// keeps the tests' zones apart. Skips when no server can be started.
class PostgresRoleTest : public IsolatedDataTest
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PostgresServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        if (!server->failure().isEmpty())
            SKIP_FOR_MISSING_PACKAGE() << "no PostgreSQL server for the test: " << server->failure().toStdString();
        static int roles = 0;
        role = QStringLiteral("user%1").arg(++roles);
        ASSERT_EQ(server->query(QStringLiteral("postgres"), "CREATE ROLE " + role.toUtf8() + " LOGIN"), QStringList {});
        ASSERT_EQ(server->query(QStringLiteral("postgres"), "GRANT CREATE ON DATABASE verbatix TO " + role.toUtf8()),
            QStringList {});
    }

    int serverRecordCount() const { return serverRecordCount(role); }
    int serverRecordCount(const QString &owner) const
    {
        // Roles reach the tables only through the schema's functions.
        return server
            ->query(QStringLiteral("postgres"),
                "SELECT count(*) FROM verbatix.records WHERE NOT deleted AND owner = '" + owner.toUtf8() + "'")
            .value(0)
            .toInt();
    }

    static inline std::unique_ptr<PostgresServer> server;
    QString role;
};
