#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A D-Bus session bus of its own with an unlocked GNOME Keyring on it, in a
// temporary home, so tests talk to a real Secret Service without a desktop
// session and without touching the user's keyring. Both processes end with
// this object.
class PrivateSecretService
{
public:
    PrivateSecretService();
    ~PrivateSecretService();

    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;

    // Empty when the service runs; otherwise why it could not start.
    QString startFailure() const { return m_startFailure; }
    QString busAddress() const { return m_busAddress; }

    // Runs one test of this test program in a child process whose session
    // bus is this one; gives the child's output when it did not pass.
    std::optional<QString> runTestInside(const QString &testName) const;

private:
    QString start();
    QString startBus();
    QString startKeyring();
    bool secretsNameOwned();

    QTemporaryDir m_root;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_busAddress;
    QString m_startFailure;
};
