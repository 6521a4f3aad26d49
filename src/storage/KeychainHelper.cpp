#include "storage/KeychainHelper.h"

QString KeychainError::description() const
{
    const QString explanation = systemMessage.isEmpty() ? QStringLiteral("OSStatus %1").arg(status) : systemMessage;
    return QStringLiteral("Keychain %1 failed: %2").arg(operation, explanation);
}

KeychainHelper::KeychainHelper(SecretStore &store)
    : m_store(store)
{ }

SecretStore::ReadResult KeychainHelper::read(const QString &key) const
{
    return m_store.read(QString::fromLatin1(service), key);
}

std::optional<KeychainError> KeychainHelper::save(const QString &key, const QByteArray &data)
{
    const std::lock_guard guard(lock());
    if (const auto failure = m_store.write(QString::fromLatin1(service), key, data))
        return KeychainError {QStringLiteral("save ") + key, failure->code, failure->message, failure->locked};
    const SecretStore::ReadResult stored = read(key);
    const QByteArray *storedBytes = std::get_if<QByteArray>(&stored);
    if (!storedBytes || *storedBytes != data)
        return KeychainError {QStringLiteral("verify ") + key, verifyFailedStatus, {}};
    return std::nullopt;
}

void KeychainHelper::remove(const QString &key)
{
    const std::lock_guard guard(lock());
    // Removal is best effort by contract; a leftover item does no harm.
    (void)m_store.remove(QString::fromLatin1(service), key);
}

std::mutex &KeychainHelper::lock()
{
    static std::mutex processWideLock;
    return processWideLock;
}
