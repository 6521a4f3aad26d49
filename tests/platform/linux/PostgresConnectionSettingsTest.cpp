#include "platform/linux/PostgresConnectionSettings.h"

#include <gtest/gtest.h>

namespace {

using namespace PostgresConnectionSettings;

using Parameters = QMap<QByteArray, QByteArray>;

Resolution resolved(const QString &uri, std::optional<Parameters> service = std::nullopt,
    std::optional<QByteArray> password = std::nullopt, QByteArray pghost = {})
{
    return resolve(uri, service, password,
        [pghost](const char *name) { return QByteArray(name) == "PGHOST" ? pghost : QByteArray(); });
}

TEST(PostgresConnectionSettingsTest, WithoutUriOrServiceThereIsNoAccount)
{
    EXPECT_TRUE(std::holds_alternative<NoAccount>(resolved({})));
}

TEST(PostgresConnectionSettingsTest, RefusesAnAddressHoldingAPassword)
{
    for (const char *uri :
        {"postgresql://alice:secret@db.example.org/verbatix", "postgresql://db.example.org/verbatix?password=secret"}) {
        const Resolution result = resolved(QString::fromLatin1(uri));
        ASSERT_TRUE(std::holds_alternative<QString>(result)) << uri;
        EXPECT_TRUE(std::get<QString>(result).contains(QStringLiteral("holds a password")));
    }
    EXPECT_TRUE(std::holds_alternative<QString>(resolved(QStringLiteral("postgresql://[broken"))));
    // An address that cannot be read is refused without repeating the
    // password it may hold.
    for (const char *uri : {"postgresql://alice:se%zzcret@db.example.org/verbatix",
             "postgresql://db.example.org/verbatix?password=se%zzcret"}) {
        const Resolution result = resolved(QString::fromLatin1(uri));
        ASSERT_TRUE(std::holds_alternative<QString>(result)) << uri;
        EXPECT_EQ(std::get<QString>(result), QStringLiteral("The sync database address is not valid.")) << uri;
    }
}

struct TlsCase
{
    const char *uri;
    std::optional<QByteArray> expectedMode;
};

TEST(PostgresConnectionSettingsTest, AHostOnTheNetworkIsVerifiedUnlessAModeIsNamed)
{
    const TlsCase cases[] = {
        {"postgresql://alice@db.example.org/verbatix", QByteArray("verify-full")},
        {"postgresql://alice@localhost,db.example.org/verbatix", QByteArray("verify-full")},
        {"postgresql://alice@db.example.org/verbatix?sslmode=require", QByteArray("require")},
        {"postgresql://alice@localhost/verbatix", std::nullopt},
        {"postgresql://alice@127.0.0.1:5433/verbatix", std::nullopt},
        {"postgresql://alice@[::1]/verbatix", std::nullopt},
        {"postgresql:///verbatix?host=/run/postgresql", std::nullopt},
    };
    for (const TlsCase &c : cases) {
        const Parameters parameters = std::get<Parameters>(resolved(QString::fromLatin1(c.uri)));
        EXPECT_EQ(
            parameters.contains("sslmode") ? std::optional(parameters.value("sslmode")) : std::nullopt, c.expectedMode)
            << c.uri;
    }
}

TEST(PostgresConnectionSettingsTest, TheServiceIsUsedByNameWithTheKeyringPassword)
{
    const Parameters parameters
        = std::get<Parameters>(resolved({}, Parameters {{"host", "sync.example.org"}}, QByteArray("from keyring")));
    EXPECT_EQ(parameters.value("service"), QByteArray("verbatix"));
    EXPECT_EQ(parameters.value("sslmode"), QByteArray("verify-full"));
    EXPECT_EQ(parameters.value("password"), QByteArray("from keyring"));
    EXPECT_FALSE(
        std::get<Parameters>(resolved({}, Parameters {}, std::nullopt, "/run/postgresql")).contains("sslmode"));
}

TEST(PostgresConnectionSettingsTest, ReadsTheServiceSectionAsLibpqDoes)
{
    const QByteArray file = "# shared file\n[other]\nhost=a\n[verbatix]\nhost = sync.example.org\n"
                            "dbname=verbatix\n\n[next]\nhost=b\n";
    EXPECT_EQ(serviceSectionIn(file, "verbatix"), (Parameters {{"host", "sync.example.org"}, {"dbname", "verbatix"}}));
    EXPECT_FALSE(serviceSectionIn(file, "missing"));
}

} // namespace
