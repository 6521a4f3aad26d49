#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

#include <sys/types.h>

// A private PostgreSQL server for tests: a fresh cluster in a temporary
// folder, reached over a Unix socket in that folder (no password) and a free
// loopback port (with a password), with the database "verbatix" and two
// ordinary roles, "alice" and "bob" (superusers would pass row-level
// security). initdb refuses root, so
// under root the server runs as the "postgres" account.
//
// The server is a child of the thread that starts it and shuts down at once
// when that thread ends, so a test that is killed (a time-out, Ctrl+C,
// SIGKILL) leaves no server holding the port and the folder; the next
// server started removes the folder.
class PostgresServer final
{
public:
    // The server's messages are in English, or in the given language
    // ("de") where its translations are installed.
    explicit PostgresServer(const QString &messageLanguage = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Empty when the server runs; otherwise why it could not be started.
    const QString &failure() const { return m_failure; }

    // libpq keyword/value pairs for a role over the Unix socket.
    QMap<QByteArray, QByteArray> connectionFor(const QString &role) const;
    // The same over the loopback port, where the server asks for the password.
    QMap<QByteArray, QByteArray> connectionOverNetworkFor(const QString &role) const;
    // Runs one statement as the role (a blocking connection); the rows'
    // first column, or the server's error prefixed with "error: ".
    QStringList query(const QString &role, const QByteArray &sql) const;

    // Stops at once, as a crash or a power cut would.
    bool stopImmediately();
    bool start();

private:
    struct Account
    {
        uid_t user;
        gid_t group;
    };

    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    QProcessEnvironment environment() const;
    bool waitUntilReady();

    QTemporaryDir m_folder;
    QString m_bindir;
    QString m_messageLanguage;
    int m_port = 0;
    // The "postgres" account when this process runs as root.
    std::optional<Account> m_account;
    QProcess m_server;
    QString m_failure;
};
