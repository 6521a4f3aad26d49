#include "clipboard/ClipboardHistoryCipher.h"

#include "platform/fake/FakeSecretStore.h"
#include "storage/KeychainHelper.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Kind = ClipboardCipherError::Kind;
const QString service = QString::fromLatin1(KeychainHelper::service);
const QString account = QString::fromLatin1(ClipboardHistoryCipher::keyAccount);

class ClipboardHistoryCipherTest : public ::testing::Test
{
protected:
    QByteArray seal(const QByteArray &plaintext)
    {
        auto sealed = cipher.encrypt(plaintext);
        EXPECT_TRUE(std::holds_alternative<QByteArray>(sealed));
        return std::holds_alternative<QByteArray>(sealed) ? std::get<QByteArray>(sealed) : QByteArray();
    }
    std::optional<Kind> openFailure(const QByteArray &file)
    {
        auto opened = cipher.decrypt(file);
        if (const auto *error = std::get_if<ClipboardCipherError>(&opened))
            return error->kind;
        return std::nullopt;
    }
    QByteArray storedKey()
    {
        const auto stored = store.read(service, account);
        return std::holds_alternative<QByteArray>(stored) ? std::get<QByteArray>(stored) : QByteArray();
    }

    FakeSecretStore store;
    KeychainHelper keychain {store};
    ClipboardHistoryCipher cipher {keychain};
};

// A history of many files asks the keyring once per write and once per load,
// and one file that does not open fails the whole load.
TEST_F(ClipboardHistoryCipherTest, sealsAndOpensManyFilesUnderOneKeyRead)
{
    seal({});
    const QList<QByteArray> payloads {"index", "first item", "second item"};
    const int reads = store.readCount();
    const auto sealed = cipher.encryptEach(payloads);
    ASSERT_TRUE(std::holds_alternative<QList<QByteArray>>(sealed));
    QList<QByteArray> files = std::get<QList<QByteArray>>(sealed);
    ASSERT_EQ(files.size(), 3);
    EXPECT_NE(
        files.at(1).mid(4, ClipboardHistoryCipher::nonceSize), files.at(2).mid(4, ClipboardHistoryCipher::nonceSize));
    const auto opened = cipher.decryptEach(files);
    ASSERT_TRUE(std::holds_alternative<QList<QByteArray>>(opened));
    EXPECT_EQ(std::get<QList<QByteArray>>(opened), payloads);
    EXPECT_EQ(store.readCount(), reads + 2);

    files[2][20] = char(files[2][20] ^ 0x01);
    const auto tampered = cipher.decryptEach(files);
    ASSERT_TRUE(std::holds_alternative<ClipboardCipherError>(tampered));
    EXPECT_EQ(std::get<ClipboardCipherError>(tampered).kind, Kind::authenticationFailure);
}

TEST_F(ClipboardHistoryCipherTest, sealsWithTheMagicAFreshNonceAndATag)
{
    const QByteArray empty = seal({});
    EXPECT_EQ(empty.size(), 32);
    EXPECT_TRUE(empty.startsWith("VXC1"));
    EXPECT_EQ(storedKey().size(), 32);

    const QByteArray payload = R"([{"content":"secret text"}])";
    const QByteArray first = seal(payload);
    const QByteArray second = seal(payload);
    EXPECT_EQ(first.size(), payload.size() + 32);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.contains("secret"));
    EXPECT_EQ(std::get<QByteArray>(cipher.decrypt(first)), payload);
    EXPECT_EQ(std::get<QByteArray>(cipher.decrypt(second)), payload);
}

TEST_F(ClipboardHistoryCipherTest, failsOnEveryChangedByteAfterTheMagic)
{
    const QByteArray sealed = seal("[]");
    for (qsizetype index = 4; index < sealed.size(); ++index) {
        QByteArray tampered = sealed;
        tampered[index] = char(tampered[index] ^ 0x01);
        EXPECT_EQ(openFailure(tampered), Kind::authenticationFailure) << index;
    }
    QByteArray otherMagic = sealed;
    otherMagic[0] = 'W';
    EXPECT_EQ(openFailure(otherMagic), Kind::notEncrypted);
}

TEST_F(ClipboardHistoryCipherTest, tellsShortFilesApartWithoutTouchingTheStore)
{
    EXPECT_FALSE(ClipboardHistoryCipher::isEncrypted("VXC1"));
    EXPECT_TRUE(ClipboardHistoryCipher::isEncrypted("VXC1x"));
    EXPECT_EQ(openFailure("VXC1"), Kind::notEncrypted);
    EXPECT_EQ(openFailure("VXC1" + QByteArray(20, 'x')), Kind::incorrectParameterSize);
    EXPECT_EQ(store.itemCount(), 0);
}

TEST_F(ClipboardHistoryCipherTest, usesAStoredKeyAndReplacesOneOfTheWrongLength)
{
    const QByteArray key(32, 'k');
    ASSERT_FALSE(store.write(service, account, key));
    seal("[]");
    EXPECT_EQ(storedKey(), key);

    ASSERT_FALSE(store.write(service, account, QByteArray(16, 's')));
    seal("[]");
    EXPECT_EQ(storedKey().size(), 32);
    EXPECT_NE(storedKey(), key);
}

TEST_F(ClipboardHistoryCipherTest, neverCreatesAKeyWhenTheStoreCannotAnswer)
{
    const QByteArray key(32, 'k');
    ASSERT_FALSE(store.write(service, account, key));
    const QByteArray sealed = seal("[]");
    store.setReadFailure(SecretStore::Failure {1, QStringLiteral("the collection is locked")});
    auto failed = cipher.encrypt("[]");
    ASSERT_TRUE(std::holds_alternative<ClipboardCipherError>(failed));
    EXPECT_EQ(std::get<ClipboardCipherError>(failed).kind, Kind::keyringUnavailable);
    EXPECT_EQ(openFailure(sealed), Kind::keyringUnavailable);
    store.setReadFailure(std::nullopt);
    EXPECT_EQ(storedKey(), key);
}

TEST_F(ClipboardHistoryCipherTest, reportsAKeyThatWasNotKept)
{
    store.setWriteSubstitute(QByteArray(32, 'x'));
    auto failed = cipher.encrypt("[]");
    ASSERT_TRUE(std::holds_alternative<ClipboardCipherError>(failed));
    EXPECT_EQ(std::get<ClipboardCipherError>(failed).kind, Kind::keyNotStored);
}

TEST_F(ClipboardHistoryCipherTest, twoFirstSealsAtOnceMakeOneKey)
{
    QByteArray sealed[2];
    std::thread first([&] { sealed[0] = std::get<QByteArray>(cipher.encrypt("[1]")); });
    std::thread second([&] { sealed[1] = std::get<QByteArray>(cipher.encrypt("[2]")); });
    first.join();
    second.join();
    EXPECT_EQ(store.itemCount(), 1);
    EXPECT_EQ(std::get<QByteArray>(cipher.decrypt(sealed[0])), "[1]");
    EXPECT_EQ(std::get<QByteArray>(cipher.decrypt(sealed[1])), "[2]");
}

} // namespace
