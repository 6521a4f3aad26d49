#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <variant>

class KeychainHelper;

// Why a seal or an open failed.
struct ClipboardCipherError
{
    enum class Kind {
        // The bytes do not start with the magic, or hold nothing after it.
        notEncrypted,
        // Too short to hold a nonce and a tag.
        incorrectParameterSize,
        // A wrong key, or a byte changed after the magic.
        authenticationFailure,
        // The secret store could not answer (locked, not running): no key was
        // read, and none was created over the one it may hold.
        keyringUnavailable,
        // A new key could not be stored or did not read back.
        keyNotStored,
    };
    Kind kind;
    // For the log; never holds key or clipboard bytes.
    QString detail;
    // The keyring was locked: the same step may work once the desktop
    // unlocks it.
    bool keyringLocked = false;
};

// Seals the clipboard history's files (its index and each item) so that no
// copied text reaches the disk in clear. A file is the magic "VXC1", a random 12-byte nonce, the payload
// encrypted with ChaCha20-Poly1305 (IETF, no additional data) and its 16-byte
// tag, so a sealed file is 32 bytes longer than its payload.
//
// The 32-byte key lives in the secret store under the account
// "clipboardHistoryEncryptionKey" and is read anew for every seal and open,
// never cached. A new key is made only where the store has none or holds a
// value of the wrong length; a store that cannot answer never gets one.
//
// Callable from any thread, never from the main thread: the keyring calls
// take up to the secret store's time limit. Lock order: the key lock, then
// KeychainHelper::lock(); the history writer's lock is never held around a
// seal.
class ClipboardHistoryCipher final
{
public:
    static constexpr auto keyAccount = "clipboardHistoryEncryptionKey";
    static constexpr qsizetype keySize = 32;
    static constexpr qsizetype nonceSize = 12;
    static constexpr qsizetype tagSize = 16;

    explicit ClipboardHistoryCipher(KeychainHelper &keychain);

    std::variant<QByteArray, ClipboardCipherError> encrypt(const QByteArray &plaintext);
    std::variant<QByteArray, ClipboardCipherError> decrypt(const QByteArray &file);
    // Each payload sealed as a file of its own, with a nonce of its own, under
    // one read of the key: a history of many files asks the keyring once.
    std::variant<QList<QByteArray>, ClipboardCipherError> encryptEach(const QList<QByteArray> &plaintexts);
    // Opens every file or none: the first that does not open is the error.
    std::variant<QList<QByteArray>, ClipboardCipherError> decryptEach(const QList<QByteArray> &files);
    // More than the magic, and the magic first. Touches no key.
    static bool isEncrypted(const QByteArray &file);
    static const QByteArray &filePrefix();

private:
    std::variant<QByteArray, ClipboardCipherError> loadOrCreateKey();

    KeychainHelper &m_keychain;
    // One load-or-create at a time in the whole process, so two threads that
    // find no key cannot both make one.
    static std::mutex &keyLock();
};
