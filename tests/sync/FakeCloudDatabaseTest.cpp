#include "platform/fake/FakeCloudDatabase.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <optional>

namespace {

// A sync test that ends while the service still waits on the fake must not
// let that request resume into the freed fake during the next test.
TEST(FakeCloudDatabaseTest, ARequestWhoseDatabaseGoesAnswersWithAnErrorWithoutTouchingIt)
{
    FakeCloudServer server;
    auto database = std::make_unique<FakeCloudDatabase>(server, QStringLiteral("alice"));
    bool ranWhileInFlight = false;
    database->whileInFlight = [&](FakeCloudDatabase::Operation, const QString &) { ranWhileInFlight = true; };

    std::optional<CloudResult<CloudAccountStatus>> answer;
    auto request = [&answer](FakeCloudDatabase &target) -> QCoro::Task<> { answer = co_await target.accountStatus(); };
    request(*database);
    database.reset();

    QTRY_VERIFY(answer.has_value());
    EXPECT_FALSE(ranWhileInFlight);
    const auto *error = std::get_if<CloudDatabaseError>(&*answer);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, CloudDatabaseError::NetworkFailure);
}

} // namespace
