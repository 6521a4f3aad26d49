#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A private PostgreSQL server for tests: a fresh cluster in a temporary
// folder, reached over a Unix socket in that folder (no password) and a free
// loopback port (with a password), with the database "verbatix" and two
// ordinary roles, "alice" and "bob" (superusers would pass row-level
// security). initdb refuses root, so
// under root the server runs as the "postgres" account.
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
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);

    QTemporaryDir m_folder;
    QString m_bindir;
    QString m_messageLanguage;
    int m_port = 0;
    bool m_asPostgresAccount = false;
    QString m_failure;
};
