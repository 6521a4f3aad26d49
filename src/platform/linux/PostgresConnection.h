#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
struct PostgresWait;

// A statement's rows: text values, null as none.
using PostgresRows = QList<QList<std::optional<QByteArray>>>;

// One statement's outcome: its rows (text values, null as none) or the
// server's or libpq's message, with the server's SQLSTATE when it refused.
struct PostgresResult
{
    bool ok = false;
    QString error;
    PostgresRows rows;
    QByteArray sqlState {};

    // The server gave up waiting for a lock or for the statement to end:
    // something else holds it up, and the statement may simply be retried.
    bool wasHeldUp() const;
};

// Why a connection could not be opened: the kind chooses the user's
// sentence, the detail (libpq's text) is for the log only.
struct PostgresConnectFailure
{
    enum class Kind {
        // No server answered, or it is starting or stopping.
        Unreachable,
        // The server's name was not found by the resolver.
        NameNotResolved,
        // The server holds no database of the configured name.
        DatabaseMissing,
        // The server asked for a password and none was found.
        NoPassword,
        PasswordRefused,
        // The server turned the role away for another reason.
        Refused,
        // The secure connection the settings require could not be set up:
        // the server offers none, or its certificate does not pass.
        SslRefused,
    };
    Kind kind = Kind::Unreachable;
    // The role the connection was for.
    QString user;
    QString detail;
};

// A connection attempt made off the main thread: libpq's connection (none
// when out of memory; failed or not), whether it failed while a secure
// connection was being set up, and whether the server gave no answer in time.
struct PostgresConnectAttempt
{
    PGconn *connection = nullptr;
    bool failedInSslStartUp = false;
    // Not one of the server's names could be looked up.
    bool nameNotResolved = false;
    bool timedOut = false;
};

// A value for a statement parameter: text, or bytes sent as binary.
struct PostgresParameter
{
    std::optional<QByteArray> value;
    bool binary = false;
};

// One libpq connection driven without blocking: the socket is watched by
// the event loop and every wait is a suspension of the calling coroutine.
// Statements run one after the other; values always travel as parameters.
class PostgresConnection final : public QObject
{
    Q_OBJECT

public:
    // Opens a connection with libpq's keyword/value pairs, blocking for as
    // long as the name look-up and the set-up take, each wait for the
    // server at most `waitLimit`; the waits end at once when the descriptor
    // `abandoned` becomes readable (nobody waits for the attempt any more).
    // Called off the main thread: a resolver that does not answer must not
    // freeze the program.
    using BlockingConnect = std::function<PostgresConnectAttempt(
        const QMap<QByteArray, QByteArray> &, std::chrono::milliseconds, int abandoned)>;
    static PostgresConnectAttempt connectBlocking(
        const QMap<QByteArray, QByteArray> &parameters, std::chrono::milliseconds waitLimit, int abandoned);

    explicit PostgresConnection(
        std::chrono::milliseconds timeout, BlockingConnect connect = &connectBlocking, QObject *parent = nullptr);
    ~PostgresConnection() override;

    // Connects with libpq's keyword/value pairs. The session then resolves
    // names only in pg_catalog: with the default search path another role
    // could create a schema named after ours whose functions would win. It
    // also waits at most lockTimeout for a lock and statementTimeout for a
    // statement, so that whatever holds the server up ends as a refusal
    // (wasHeldUp) well before the connection's own time limit.
    static constexpr std::chrono::seconds lockTimeout {3};
    static constexpr std::chrono::seconds statementTimeout {10};
    QCoro::Task<std::optional<PostgresConnectFailure>> open(QMap<QByteArray, QByteArray> parameters);
    bool isOpen() const;
    // The last statement failed because the connection broke (a server
    // restart, a network loss): the statement may be sent again on a new one.
    bool wasLost() const { return m_lost; }
    void close();
    int backendPid() const;
    // The role the open connection logged in as; empty when none is open.
    QString user() const;

    // Several statements without parameters in one round trip (schema set-up).
    QCoro::Task<PostgresResult> execScript(QByteArray sql);
    // One statement, prepared once per connection under `name`.
    QCoro::Task<PostgresResult> execPrepared(QByteArray name, QByteArray sql, QList<PostgresParameter> parameters);
    // Watches the connection between statements and reports every
    // notification with the sending backend's process id.
    void watchNotifications();

    // Ends every wait in progress at once, as a failure, and refuses new
    // statements: for an owner that is going away and whose own coroutines
    // must end while everything they touch is still whole.
    void shutDown();

    // Identifier quoting for the few statements that cannot take parameters.
    QByteArray escapedIdentifier(const QByteArray &identifier) const;

signals:
    void notified(int senderPid, const QByteArray &payload);
    void lost();

private:
    enum class Wait { Read, Write };

    // False when the time limit passed or the connection went away.
    QCoro::Task<bool> waitForSocket(Wait wait);
    QCoro::Task<PostgresResult> run(std::function<bool()> send);
    // False when the connection was shut down meanwhile.
    QCoro::Task<bool> acquire();
    void release();
    void resume(PostgresWait &wait, bool outcome);
    void deliverNotifications();
    void onSocketActivity();

    // The rows of a statement's answer, which it takes over; none when the
    // connection was shut down while a large answer was read off the main
    // thread.
    QCoro::Task<std::optional<PostgresRows>> convertedRows(PGresult *answer);
    // The work's result once it has ended off the main thread; none when the
    // connection was shut down meanwhile (the work still runs to its end).
    template <typename Result> QCoro::Task<std::optional<Result>> unlessShutDown(QFuture<Result> work);
    // None when the connection was shut down while the attempt ran.
    QCoro::Task<std::optional<PostgresConnectAttempt>> attemptOffTheMainThread(QMap<QByteArray, QByteArray> parameters);

    PGconn *m_connection = nullptr;
    std::chrono::milliseconds m_timeout;
    BlockingConnect m_connect;
    bool m_busy = false;
    bool m_shutDown = false;
    bool m_lost = false;
    QSet<QByteArray> m_prepared;
    // Every coroutine suspended here, and among them the statements waiting
    // for their turn, first come first served.
    QList<PostgresWait *> m_suspended;
    QQueue<PostgresWait *> m_waiting;
    std::unique_ptr<class QSocketNotifier> m_watch;
};
