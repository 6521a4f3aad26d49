#pragma once

#include <QDBusObjectPath>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A D-Bus session bus of its own with an unlocked GNOME Keyring on it, in a
// temporary home, so tests talk to a real Secret Service without touching the
// user's keyring. Both processes end with this object.
class PrivateSecretService
{
public:
    // Without a desktop: nothing on the bus starts on demand, so the keyring
    // cannot show a prompt.
    PrivateSecretService();
    // On a desktop (its environment names the display): a standard session
    // bus, on which the keyring's prompts start and show there, as a user's.
    explicit PrivateSecretService(const QProcessEnvironment &desktop);
    ~PrivateSecretService();

    PrivateSecretService(const PrivateSecretService &) = delete;
    PrivateSecretService &operator=(const PrivateSecretService &) = delete;

    // Empty when the service runs; otherwise why it could not start.
    QString startFailure() const { return m_startFailure; }
    // The one reason for its tests to skip: a program it needs is not
    // installed (the package named). Empty otherwise.
    QString skipReason() const { return m_skipReason; }
    QString busAddress() const { return m_busAddress; }
    qint64 keyringProcessId() const { return m_keyring.processId(); }
    // The desktop's environment with this session bus.
    QProcessEnvironment environment() const;

    // Locks the login collection, as the keyring does at an automatic login
    // or when the screen locks; false when it could not.
    bool lockLoginCollection() const;
    // Unlocks it with its password and no prompt, as a login does.
    bool unlockLoginCollection() const;

    // Runs one test of this test program in a child process whose session
    // bus is this one (the keyring's process id in VERBATIX_TEST_KEYRING_PID);
    // gives the child's output when it did not pass.
    std::optional<QString> runTestInside(const QString &testName) const;

private:
    std::optional<QDBusObjectPath> loginCollection() const;
    QString start();
    QString startBus();
    QString startKeyring();
    bool secretsNameOwned();

    std::optional<QProcessEnvironment> m_desktop;
    QTemporaryDir m_root;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_busAddress;
    // This process's connection to the bus; one per instance.
    QString m_connectionName;
    QString m_startFailure;
    QString m_skipReason;
    QByteArray m_password;
};
