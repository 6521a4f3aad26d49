#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// A store of secret byte values on this machine, each item addressed by a
// service name and an account name. Calls may come from any thread and block
// until the store has answered, but never for longer than the store's time
// limit: a store that does not answer in time is a Failure.
//
// Reading tells three outcomes apart: the value, no such item, and a store
// that could not answer (not running, locked, refused). A caller that creates
// a fresh secret when there is none must do so only on NotFound, never on a
// Failure, or it would replace a secret it merely could not see.
class SecretStore
{
public:
    struct Failure
    {
        // The back end's own code; 0 when it has none.
        int code = 0;
        // The back end's explanation; empty when it gave none.
        QString message;
        // The store is locked: the item may exist behind the lock. Unlocking
        // is the desktop's business; no call asks the user for a password.
        bool locked = false;
    };
    struct NotFound
    { };
    using ReadResult = std::variant<QByteArray, NotFound, Failure>;

    virtual ~SecretStore() = default;

    virtual ReadResult read(const QString &service, const QString &account) = 0;
    // Creates the item, or replaces the value of the existing one.
    [[nodiscard]] virtual std::optional<Failure> write(
        const QString &service, const QString &account, const QByteArray &value)
        = 0;
    // Removing an item that does not exist is no failure.
    [[nodiscard]] virtual std::optional<Failure> remove(const QString &service, const QString &account) = 0;
    // Ends every call under way and makes every later call fail at once: for
    // the end of the process, when nothing may wait for the store any more.
    virtual void abandonCalls() { }
    // Calls `mayHaveUnlocked` on the main thread whenever the desktop may
    // have unlocked the store; each listener stays for the store's life. A
    // store that cannot tell never calls.
    virtual void watchUnlocks(std::function<void()> mayHaveUnlocked) { (void)mayHaveUnlocked; }
};
