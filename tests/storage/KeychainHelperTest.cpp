#include "storage/KeychainHelper.h"

#include "platform/fake/FakeSecretStore.h"

#include <gtest/gtest.h>

namespace {

const QString key = QStringLiteral("clipboardHistoryEncryptionKey");

class KeychainHelperTest : public ::testing::Test
{
protected:
    FakeSecretStore store;
    KeychainHelper keychain{store};
};

TEST_F(KeychainHelperTest, SavesUnderTheApplicationServiceAndReplacesInPlace)
{
    ASSERT_FALSE(keychain.save(key, "first"));
    ASSERT_FALSE(keychain.save(key, "second"));

    const auto stored = store.read(QStringLiteral("com.corvenhale.Verbatix"), key);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(stored));
    EXPECT_EQ(std::get<QByteArray>(stored), QByteArray("second"));
    EXPECT_EQ(store.itemCount(), 1);
}

TEST_F(KeychainHelperTest, ReadTellsMissingFromFailed)
{
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(keychain.read(key)));

    ASSERT_FALSE(keychain.save(key, "secret"));
    store.setReadFailure(SecretStore::Failure{7, QStringLiteral("locked")});
    const auto result = keychain.read(key);
    ASSERT_TRUE(std::holds_alternative<SecretStore::Failure>(result));
    EXPECT_EQ(std::get<SecretStore::Failure>(result).message, QStringLiteral("locked"));
}

TEST_F(KeychainHelperTest, RemoveIsSilentForMissingItemsAndRefusals)
{
    keychain.remove(key);
    ASSERT_FALSE(keychain.save(key, "secret"));
    store.setRemoveFailure(SecretStore::Failure{1, QStringLiteral("no")});
    keychain.remove(key);
    store.setRemoveFailure(std::nullopt);
    keychain.remove(key);
    EXPECT_TRUE(std::holds_alternative<SecretStore::NotFound>(keychain.read(key)));
}

struct SaveFailureCase
{
    const char *name;
    std::optional<SecretStore::Failure> writeFailure;
    std::optional<QByteArray> keptInstead;
    std::optional<SecretStore::Failure> readFailure;
    int expectedStatus;
    QString expectedDescription;
};

class KeychainSaveFailureTest : public KeychainHelperTest, public ::testing::WithParamInterface<SaveFailureCase>
{};

TEST_P(KeychainSaveFailureTest, ReportsOperationStatusAndMessage)
{
    const SaveFailureCase &c = GetParam();
    store.setWriteFailure(c.writeFailure);
    store.setWriteSubstitute(c.keptInstead);
    store.setReadFailure(c.readFailure);

    const std::optional<KeychainError> error = keychain.save(key, "secret");

    ASSERT_TRUE(error);
    EXPECT_EQ(error->status, c.expectedStatus);
    EXPECT_EQ(error->description(), c.expectedDescription);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeychainSaveFailureTest,
    ::testing::Values(
        SaveFailureCase{"RefusedWithMessage",
                        SecretStore::Failure{2, QStringLiteral("Cannot create an item in a locked collection")},
                        std::nullopt, std::nullopt, 2,
                        QStringLiteral("Keychain save clipboardHistoryEncryptionKey failed: Cannot create an item in a "
                                       "locked collection")},
        SaveFailureCase{"RefusedWithoutMessage", SecretStore::Failure{-25308, {}}, std::nullopt, std::nullopt, -25308,
                        QStringLiteral("Keychain save clipboardHistoryEncryptionKey failed: OSStatus -25308")},
        SaveFailureCase{"KeptOtherBytes", std::nullopt, QByteArray("other"), std::nullopt, -26275,
                        QStringLiteral("Keychain verify clipboardHistoryEncryptionKey failed: OSStatus -26275")},
        SaveFailureCase{"ReadBackFailed", std::nullopt, std::nullopt, SecretStore::Failure{3, QStringLiteral("gone")},
                        -26275,
                        QStringLiteral("Keychain verify clipboardHistoryEncryptionKey failed: OSStatus -26275")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
