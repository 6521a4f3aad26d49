#include "clipboard/ClipboardHistoryCipher.h"

#include "storage/KeychainHelper.h"

#include <sodium.h>

namespace {

using Kind = ClipboardCipherError::Kind;

// libsodium must be set up once before its random source is used.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        qFatal("libsodium could not be initialised");
}

ClipboardCipherError keyringUnavailable(const SecretStore::Failure &failure)
{
    const QString explanation
        = failure.message.isEmpty() ? QStringLiteral("code %1").arg(failure.code) : failure.message;
    return {
        Kind::keyringUnavailable, QStringLiteral("the secret store could not be read: ") + explanation, failure.locked};
}

static_assert(crypto_aead_chacha20poly1305_IETF_NPUBBYTES == ClipboardHistoryCipher::nonceSize);
static_assert(crypto_aead_chacha20poly1305_IETF_ABYTES == ClipboardHistoryCipher::tagSize);
static_assert(crypto_aead_chacha20poly1305_IETF_KEYBYTES == ClipboardHistoryCipher::keySize);

} // namespace

ClipboardHistoryCipher::ClipboardHistoryCipher(KeychainHelper &keychain)
    : m_keychain(keychain)
{
    ensureSodium();
}

const QByteArray &ClipboardHistoryCipher::filePrefix()
{
    static const QByteArray magic = QByteArrayLiteral("VXC1");
    return magic;
}

bool ClipboardHistoryCipher::isEncrypted(const QByteArray &file)
{
    return file.size() > filePrefix().size() && file.startsWith(filePrefix());
}

std::mutex &ClipboardHistoryCipher::keyLock()
{
    static std::mutex lock;
    return lock;
}

std::variant<QByteArray, ClipboardCipherError> ClipboardHistoryCipher::loadOrCreateKey()
{
    const std::lock_guard keyGuard(keyLock());
    const QString account = QString::fromLatin1(keyAccount);
    SecretStore::ReadResult stored;
    {
        const std::lock_guard keychainGuard(KeychainHelper::lock());
        stored = m_keychain.read(account);
    }
    if (const auto *failure = std::get_if<SecretStore::Failure>(&stored))
        return keyringUnavailable(*failure);
    if (const auto *bytes = std::get_if<QByteArray>(&stored); bytes && bytes->size() == keySize)
        return *bytes;

    QByteArray fresh(keySize, Qt::Uninitialized);
    crypto_aead_chacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char *>(fresh.data()));
    if (const std::optional<KeychainError> error = m_keychain.save(account, fresh))
        return ClipboardCipherError {Kind::keyNotStored, error->description(), error->locked};
    {
        const std::lock_guard keychainGuard(KeychainHelper::lock());
        stored = m_keychain.read(account);
    }
    if (const auto *bytes = std::get_if<QByteArray>(&stored); bytes && *bytes == fresh)
        return *bytes;
    const KeychainError verify {
        QStringLiteral("verify clipboard encryption key"), KeychainHelper::verifyFailedStatus, {}};
    return ClipboardCipherError {Kind::keyNotStored, verify.description()};
}

std::variant<QByteArray, ClipboardCipherError> ClipboardHistoryCipher::encrypt(const QByteArray &plaintext)
{
    auto sealed = encryptEach({plaintext});
    if (auto *error = std::get_if<ClipboardCipherError>(&sealed))
        return std::move(*error);
    return std::get<QList<QByteArray>>(sealed).constFirst();
}

std::variant<QByteArray, ClipboardCipherError> ClipboardHistoryCipher::decrypt(const QByteArray &file)
{
    auto opened = decryptEach({file});
    if (auto *error = std::get_if<ClipboardCipherError>(&opened))
        return std::move(*error);
    return std::get<QList<QByteArray>>(opened).constFirst();
}

std::variant<QList<QByteArray>, ClipboardCipherError> ClipboardHistoryCipher::encryptEach(
    const QList<QByteArray> &plaintexts)
{
    auto loaded = loadOrCreateKey();
    if (auto *error = std::get_if<ClipboardCipherError>(&loaded))
        return std::move(*error);
    const auto *key = reinterpret_cast<const unsigned char *>(std::get<QByteArray>(loaded).constData());

    const qsizetype prefix = filePrefix().size();
    QList<QByteArray> files;
    files.reserve(plaintexts.size());
    for (const QByteArray &plaintext : plaintexts) {
        QByteArray file(prefix + nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
        auto *out = reinterpret_cast<unsigned char *>(file.data());
        std::copy(filePrefix().begin(), filePrefix().end(), file.begin());
        unsigned char *nonce = out + prefix;
        randombytes_buf(nonce, nonceSize);
        unsigned long long sealedLength = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(out + prefix + nonceSize, &sealedLength,
            reinterpret_cast<const unsigned char *>(plaintext.constData()), quint64(plaintext.size()), nullptr, 0,
            nullptr, nonce, key);
        Q_ASSERT(qsizetype(sealedLength) == plaintext.size() + tagSize);
        files.append(std::move(file));
    }
    return files;
}

std::variant<QList<QByteArray>, ClipboardCipherError> ClipboardHistoryCipher::decryptEach(
    const QList<QByteArray> &files)
{
    const qsizetype prefix = filePrefix().size();
    // What fails without the key fails before the keyring is asked.
    for (const QByteArray &file : files) {
        if (!isEncrypted(file))
            return ClipboardCipherError {Kind::notEncrypted, QStringLiteral("the file does not start with the magic")};
        if (file.size() - prefix < nonceSize + tagSize)
            return ClipboardCipherError {Kind::incorrectParameterSize, QStringLiteral("the sealed box is too short")};
    }

    auto loaded = loadOrCreateKey();
    if (auto *error = std::get_if<ClipboardCipherError>(&loaded))
        return std::move(*error);
    const auto *key = reinterpret_cast<const unsigned char *>(std::get<QByteArray>(loaded).constData());

    QList<QByteArray> plaintexts;
    plaintexts.reserve(files.size());
    for (const QByteArray &file : files) {
        const qsizetype boxSize = file.size() - prefix;
        const auto *in = reinterpret_cast<const unsigned char *>(file.constData()) + prefix;
        QByteArray plaintext(boxSize - nonceSize - tagSize, Qt::Uninitialized);
        unsigned long long openedLength = 0;
        if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plaintext.data()),
                &openedLength, nullptr, in + nonceSize, quint64(boxSize - nonceSize), nullptr, 0, in, key)
            != 0)
            return ClipboardCipherError {Kind::authenticationFailure, QStringLiteral("the sealed box does not open")};
        plaintexts.append(std::move(plaintext));
    }
    return plaintexts;
}
