#pragma once

#include "platform/CloudDatabase.h"
#include "platform/linux/PostgresConnection.h"
#include "platform/linux/PostgresConnectionSettings.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>

class SecretStore;
class UserDefaults;

// The cloud database on a PostgreSQL server shared by the user's machines
// (see the README for the server's set-up). One connection writes and
// fetches; a second one listens for the notifications other machines' writes
// send on the user's channel. The schema is created or brought up to date on
// the first connection. No configuration means no account. Destroyed while
// a request waits, it touches nothing of itself again and answers the
// request with an error, from the event loop: never from inside the
// destructor, where the caller would meet an owner half torn down.
class PostgresCloudDatabase final : public CloudDatabase
{
    Q_OBJECT

public:
    struct Options
    {
        // Longest wait for the server's answer.
        std::chrono::milliseconds timeout {15000};
        // First wait before the listening connection tries again after a
        // loss; each further failure doubles it, up to eight seconds.
        std::chrono::milliseconds reconnectDelay {1000};
        // Resolves the connection; tests replace it. Runs off the main thread.
        std::function<PostgresConnectionSettings::Resolution()> resolveConnection;
        // Opens each connection off the main thread; tests put a name
        // look-up that does not answer in front of libpq's.
        PostgresConnection::BlockingConnect connect = &PostgresConnection::connectBlocking;
    };

    // The connection comes from the user defaults or the libpq service, the
    // password from the secret store or libpq's own files.
    static std::function<PostgresConnectionSettings::Resolution()> userConfiguration(
        SecretStore &secrets, UserDefaults &defaults);

    explicit PostgresCloudDatabase(Options options, QObject *parent = nullptr);
    ~PostgresCloudDatabase() override;

    QCoro::Task<CloudResult<CloudAccountStatus>> accountStatus() override;
    QCoro::Task<std::optional<CloudDatabaseError>> saveZone(QString zoneName) override;
    QCoro::Task<std::optional<CloudDatabaseError>> saveSubscription(QString subscriptionId) override;
    QCoro::Task<CloudResult<CloudRecord>> saveRecord(CloudRecord record) override;
    // One statement and one transaction for the batch.
    QCoro::Task<QList<CloudResult<CloudRecord>>> saveRecords(QList<CloudRecord> records) override;
    QCoro::Task<std::optional<CloudDatabaseError>> deleteRecord(QString zoneName, QString recordName) override;
    QCoro::Task<CloudResult<CloudZoneChanges>> fetchZoneChanges(
        QString zoneName, std::optional<QByteArray> since) override;

private:
    // Connects the writing connection when needed, with the schema in place,
    // and waits for the first listen.
    QCoro::Task<std::optional<CloudDatabaseError>> ensureConnected();
    QCoro::Task<std::optional<CloudDatabaseError>> connectWriter();
    // Brings the schema up to date where this role may, and learns its version.
    QCoro::Task<std::optional<CloudDatabaseError>> prepareSchema();
    // The schema changed under the running machine: the next request learns
    // its version again, and the listen starts over on the channel it gives.
    void adoptNewSchema();
    // Closes the listening connection and listens again, on the channel
    // the server names now.
    void listenAnew();
    // A fetch named the role's channel: one other than the one listened on
    // is listened on instead.
    void followChannel(const QByteArray &channel);
    QCoro::Task<PostgresConnectionSettings::Resolution> resolve();
    // Resolves the settings; when they no longer name what the open
    // connection uses, closes it (the next request connects anew) and
    // listens anew.
    QCoro::Task<PostgresConnectionSettings::Resolution> resolveAndFollow();
    QCoro::Task<> listen(bool afterLoss);
    void relisten();
    struct FirstListen;
    void wakeListenWaiters();
    // The listen under way is to end: the database went or is going.
    static bool abandoned(const QPointer<PostgresCloudDatabase> &database);
    // Whether the request under way is to end, the database having gone or
    // going; if so, it goes on from the event loop, out of the destructor
    // that ended its wait on the server.
    static QCoro::Task<bool> abandonedRequest(QPointer<PostgresCloudDatabase> database);
    // A statement's text for the schema version the server has.
    using Statement = QByteArray (*)(int version);
    // A statement of one text parameter whose rows do not matter.
    QCoro::Task<std::optional<CloudDatabaseError>> insert(QByteArray name, Statement statement, QString value);
    // The answers of the save statement's rows.
    static QCoro::Task<QList<CloudResult<CloudRecord>>> savedRecords(
        QList<CloudRecord> records, QList<QList<std::optional<QByteArray>>> rows);
    QCoro::Task<CloudResult<PostgresResult>> run(
        QByteArray name, Statement statement, QList<PostgresParameter> parameters);

    Options m_options;
    PostgresConnection m_writer;
    PostgresConnection m_listener;
    std::chrono::milliseconds m_nextReconnectDelay;
    QTimer m_relisten;
    bool m_schemaReady = false;
    int m_schemaVersion = 0;
    bool m_listening = false;
    // What the writing connection was opened with.
    QMap<QByteArray, QByteArray> m_connectedWith;
    // The channel listened on; empty while none is.
    QByteArray m_channel;
    bool m_listenTried = false;
    // Requests waiting for the first listen.
    QList<std::coroutine_handle<>> m_listenWaiters;
    bool m_closing = false;
};
