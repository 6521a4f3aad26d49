#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

// A failed save: what was attempted ("save <key>", "verify <key>") and the
// secret store's code and explanation.
struct KeychainError
{
    QString operation;
    int status = 0;
    QString systemMessage;
    // The store was locked: the save may work once the desktop unlocks it.
    bool locked = false;

    // "Keychain <operation> failed: <explanation>", the explanation falling
    // back to the bare status code when the store gave none.
    QString description() const;
};

// The application's secrets (such as the clipboard history key) as byte
// values under a text key, all items of the service "com.corvenhale.Verbatix".
// Every save is read back to prove that the store kept it. Secret Service
// items never leave this machine, so every item is device-only.
//
// Callable from any thread. Saves and removals hold lock() for their whole
// run; read() does not take it, so a caller that reads and then decides to
// write holds lock() around its read and releases it before saving.
class KeychainHelper final
{
public:
    static constexpr auto service = "com.corvenhale.Verbatix";
    // The status of a save whose read-back did not return the stored bytes.
    static constexpr int verifyFailedStatus = -26275;

    explicit KeychainHelper(SecretStore &store);

    // The bytes, NotFound, or Failure when the store could not answer.
    SecretStore::ReadResult read(const QString &key) const;
    [[nodiscard]] std::optional<KeychainError> save(const QString &key, const QByteArray &data);
    // Removing is best effort: a missing item or a refusal is not reported.
    void remove(const QString &key);

    // One lock for the whole process, whichever helper instance is used.
    static std::mutex &lock();

private:
    SecretStore &m_store;
};
