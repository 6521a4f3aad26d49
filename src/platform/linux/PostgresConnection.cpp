#include "platform/linux/PostgresConnection.h"

#include <QFutureWatcher>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <libpq-fe.h>

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <coroutine>

// A coroutine suspended in the connection until the connection resumes it
// with an outcome. The connection resumes it itself, never through a queued
// signal, so that shutting down can end every wait at once.
struct PostgresWait
{
    explicit PostgresWait(QList<PostgresWait *> &suspended)
        : suspended(suspended)
    { }
    Q_DISABLE_COPY_MOVE(PostgresWait)

    // The compiler may copy an awaiter, so the awaiter only points here.
    struct Awaiter
    {
        PostgresWait &wait;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            wait.coroutine = waiting;
            wait.suspended.append(&wait);
        }
        bool await_resume() const noexcept { return wait.outcome; }
    };
    Awaiter operator co_await() & { return Awaiter {*this}; }

    QList<PostgresWait *> &suspended;
    std::coroutine_handle<> coroutine;
    bool outcome = false;
};

namespace {

// Ends with true when the socket is ready, false at the time limit.
class SocketWaiter final : public QObject
{
    Q_OBJECT

public:
    SocketWaiter(int socket, QSocketNotifier::Type type, std::chrono::milliseconds timeout, QObject *owner)
        : QObject(owner)
        , m_notifier(socket, type)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { finish(true); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
        m_timer.start(timeout);
    }

signals:
    void finished(bool ready);

private:
    void finish(bool ready)
    {
        m_notifier.setEnabled(false);
        m_timer.stop();
        // Resumes the waiting coroutine from the event loop, not from inside
        // the dispatcher's socket handling: it may close this very socket.
        QMetaObject::invokeMethod(
            this, [this, ready] { emit finished(ready); }, Qt::QueuedConnection);
    }

    QSocketNotifier m_notifier;
    QTimer m_timer;
};

QString libpqMessage(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

QString shutDownMessage()
{
    return QStringLiteral("The connection to the sync server was shut down.");
}

// The SQLSTATE of the server's last rejection in a connection's message,
// empty when libpq itself gave up (no server answered). libpq keeps the
// fields of a failed connection's error to itself, but its verbose messages
// carry the code after the severity ("FATAL:  28P01: ..."); the code, unlike
// the words around it, is never translated.
QByteArray serverSqlState(const QString &message)
{
    static const QLatin1StringView afterSeverity(":  ");
    constexpr qsizetype codeLength = 5;
    QByteArray found;
    for (qsizetype at = message.indexOf(afterSeverity); at >= 0; at = message.indexOf(afterSeverity, at + 1)) {
        const qsizetype code = at + afterSeverity.size();
        if (code + codeLength >= message.size() || message.at(code + codeLength) != u':')
            continue;
        const QStringView candidate = QStringView(message).mid(code, codeLength);
        if (std::all_of(candidate.begin(), candidate.end(),
                [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'); }))
            found = candidate.toLatin1();
    }
    return found;
}

// `inSslStartUp`: the connection failed while a secure connection was being
// set up. libpq gives up on that without any code from the server, and its
// words may be translated, so the phase is what tells it apart from a silent
// server.
PostgresConnectFailure connectFailure(PGconn *connection, std::optional<QString> detail = std::nullopt,
    bool inSslStartUp = false, bool nameNotResolved = false)
{
    using Kind = PostgresConnectFailure::Kind;
    PostgresConnectFailure failure;
    if (!connection) {
        failure.detail = detail.value_or(QStringLiteral("out of memory"));
        return failure;
    }
    failure.user = QString::fromUtf8(PQuser(connection));
    failure.detail = detail.value_or(libpqMessage(connection));
    if (detail)
        return failure;
    const QByteArray sqlState = serverSqlState(failure.detail);
    // 28P01 is invalid_password; 3D000 (invalid_catalog_name) a database
    // that does not exist; 57P03 (cannot_connect_now) is a server starting
    // or stopping, merely unreachable for now.
    if (PQconnectionNeedsPassword(connection))
        failure.kind = Kind::NoPassword;
    else if (sqlState == "28P01")
        failure.kind = Kind::PasswordRefused;
    else if (sqlState == "3D000")
        failure.kind = Kind::DatabaseMissing;
    else if (!sqlState.isEmpty() && sqlState != "57P03")
        failure.kind = Kind::Refused;
    else if (sqlState.isEmpty() && inSslStartUp)
        failure.kind = Kind::SslRefused;
    else if (sqlState.isEmpty() && nameNotResolved)
        failure.kind = Kind::NameNotResolved;
    return failure;
}

// Whether the host list names servers by name only, none of which the
// resolver knows. Sockets and addresses need no look-up.
bool noHostNameResolves(const QByteArray &hosts)
{
    const QList<QByteArray> names = hosts.split(',');
    return !hosts.isEmpty() && std::all_of(names.cbegin(), names.cend(), [](const QByteArray &name) {
        if (name.isEmpty() || name.startsWith('/') || name.startsWith('@')
            || !QHostAddress(QString::fromUtf8(name)).isNull())
            return false;
        addrinfo hints {};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int outcome = getaddrinfo(name.constData(), nullptr, &hints, &found);
        if (found)
            freeaddrinfo(found);
        return outcome == EAI_NONAME || outcome == EAI_FAIL || outcome == EAI_AGAIN
#ifdef EAI_NODATA
            || outcome == EAI_NODATA
#endif
            ;
    });
}

// The session's settings, sent as one statement after connecting.
QByteArray sessionSettings()
{
    return "SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false), "
           "pg_catalog.set_config('lock_timeout', '"
        + QByteArray::number(qint64(PostgresConnection::lockTimeout.count()))
        + "s', false), pg_catalog.set_config('statement_timeout', '"
        + QByteArray::number(qint64(PostgresConnection::statementTimeout.count())) + "s', false)";
}

// Readable once the attempt it was made for is abandoned.
class Abandonment final
{
public:
    Abandonment() = default;
    ~Abandonment()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Q_DISABLE_COPY_MOVE(Abandonment)

    int descriptor() const { return m_descriptor; }
    void signal() const
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_descriptor, &one, sizeof one);
    }

private:
    int m_descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

// Name look-ups cannot be cancelled: one that never answers keeps its
// thread, which must then hold up neither other connections nor the
// program's exit (a pool of the application would be waited for there).
QThreadPool &connectingThreads()
{
    static QThreadPool *const pool = new QThreadPool;
    return *pool;
}

} // namespace

PostgresConnectAttempt PostgresConnection::connectBlocking(
    const QMap<QByteArray, QByteArray> &parameters, std::chrono::milliseconds waitLimit, int abandoned)
{
    QList<const char *> keywords;
    QList<const char *> values;
    for (auto entry = parameters.cbegin(); entry != parameters.cend(); ++entry) {
        keywords << entry.key().constData();
        values << entry.value().constData();
    }
    keywords << nullptr;
    values << nullptr;
    PostgresConnectAttempt attempt;
    PGconn *connection = PQconnectStartParams(keywords.constData(), values.constData(), 0);
    attempt.connection = connection;
    if (!connection)
        return attempt;
    // libpq looks the names up before it returns; its words for a name that
    // was not found may be translated, so the names are asked again.
    if (PQstatus(connection) == CONNECTION_BAD) {
        attempt.nameNotResolved = noHostNameResolves(parameters.value("host"));
        return attempt;
    }
    // The server's notices ("already exists, skipping") are not for the user's terminal.
    PQsetNoticeProcessor(
        connection, [](void *, const char *) {}, nullptr);
    // A rejection's code tells why the server turned the connection away.
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    ConnStatusType phase = PQstatus(connection);
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        pollfd waits[] {{PQsocket(connection), short(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0},
            {abandoned, POLLIN, 0}};
        int ready = -1;
        if (waits[0].fd >= 0) {
            do
                ready = ::poll(waits, 2, int(waitLimit.count()));
            while (ready < 0 && errno == EINTR);
        }
        if (ready <= 0 || waits[1].revents != 0) {
            attempt.timedOut = true;
            return attempt;
        }
        phase = PQstatus(connection);
        polling = PQconnectPoll(connection);
    }
    attempt.failedInSslStartUp = polling == PGRES_POLLING_FAILED && phase == CONNECTION_SSL_STARTUP;
    return attempt;
}

bool PostgresResult::wasHeldUp() const
{
    // lock_not_available, query_canceled (the statement timeout) and
    // deadlock_detected.
    return sqlState == "55P03" || sqlState == "57014" || sqlState == "40P01";
}

PostgresConnection::PostgresConnection(std::chrono::milliseconds timeout, BlockingConnect connect, QObject *parent)
    : QObject(parent)
    , m_timeout(timeout)
    , m_connect(std::move(connect))
{ }

PostgresConnection::~PostgresConnection()
{
    close();
}

bool PostgresConnection::isOpen() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

void PostgresConnection::close()
{
    // The watch may be the sender of the signal that led here.
    if (m_watch) {
        m_watch->setEnabled(false);
        m_watch.release()->deleteLater();
    }
    m_prepared.clear();
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

int PostgresConnection::backendPid() const
{
    return m_connection ? PQbackendPID(m_connection) : 0;
}

QString PostgresConnection::user() const
{
    return m_connection ? QString::fromUtf8(PQuser(m_connection)) : QString();
}

QCoro::Task<bool> PostgresConnection::waitForSocket(Wait wait)
{
    const int socket = m_connection ? PQsocket(m_connection) : -1;
    if (socket < 0)
        co_return false;
    PostgresWait ready(m_suspended);
    // Owned by the connection, and the resumption goes through the
    // connection: when the connection goes, so does the waiter, and the
    // waiting coroutine is never resumed into a connection that is gone.
    auto *waiter = new SocketWaiter(
        socket, wait == Wait::Read ? QSocketNotifier::Read : QSocketNotifier::Write, m_timeout, this);
    connect(waiter, &SocketWaiter::finished, this, [this, &ready](bool isReady) { resume(ready, isReady); });
    const bool isReady = co_await ready;
    // A shut-down wait may still have an answer on its way.
    waiter->disconnect(this);
    waiter->deleteLater();
    co_return isReady;
}

void PostgresConnection::resume(PostgresWait &wait, bool outcome)
{
    if (!m_suspended.removeOne(&wait))
        return;
    wait.outcome = outcome;
    // The frame holding the wait may end during this call.
    wait.coroutine.resume();
}

void PostgresConnection::shutDown()
{
    m_shutDown = true;
    m_waiting.clear();
    while (!m_suspended.isEmpty())
        resume(*m_suspended.first(), false);
    close();
}

QCoro::Task<std::optional<PostgresConnectFailure>> PostgresConnection::open(QMap<QByteArray, QByteArray> parameters)
{
    if (!co_await acquire())
        co_return connectFailure(nullptr, shutDownMessage());
    close();
    const std::optional<PostgresConnectAttempt> attempt = co_await attemptOffTheMainThread(std::move(parameters));
    if (!attempt) {
        release();
        co_return connectFailure(nullptr, shutDownMessage());
    }
    m_connection = attempt->connection;
    std::optional<PostgresConnectFailure> failure;
    if (!m_connection || PQstatus(m_connection) == CONNECTION_BAD)
        failure = connectFailure(m_connection, std::nullopt, attempt->failedInSslStartUp, attempt->nameNotResolved);
    else if (attempt->timedOut)
        failure = connectFailure(m_connection, QStringLiteral("no answer in time"));
    else if (PQsetnonblocking(m_connection, 1) != 0)
        failure = connectFailure(m_connection, libpqMessage(m_connection));
    if (!failure) {
        PQsetErrorVerbosity(m_connection, PQERRORS_DEFAULT);
        const QByteArray settings = sessionSettings();
        const PostgresResult pinned
            = co_await run([this, &settings] { return PQsendQuery(m_connection, settings.constData()) == 1; });
        if (!pinned.ok)
            failure = connectFailure(m_connection, pinned.error);
    }
    if (failure)
        close();
    release();
    co_return failure;
}

template <typename Result> QCoro::Task<std::optional<Result>> PostgresConnection::unlessShutDown(QFuture<Result> work)
{
    PostgresWait finished(m_suspended);
    // Owned by the connection, as the socket waits are: the work's end
    // never resumes a coroutine into a connection that is gone.
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, &finished] { resume(finished, true); });
    watcher->setFuture(work);
    const bool answered = co_await finished;
    watcher->disconnect(this);
    watcher->deleteLater();
    if (!answered)
        co_return std::nullopt;
    co_return work.result();
}

QCoro::Task<std::optional<PostgresConnectAttempt>> PostgresConnection::attemptOffTheMainThread(
    QMap<QByteArray, QByteArray> parameters)
{
    const auto abandonment = std::make_shared<Abandonment>();
    QFuture<PostgresConnectAttempt> connecting = QtConcurrent::run(&connectingThreads(),
        [connect = m_connect, parameters = std::move(parameters), timeout = m_timeout, abandonment] {
            return connect(parameters, timeout, abandonment->descriptor());
        });
    // Named first: GCC 12 destroys the by-value argument of a coroutine
    // called inside a co_await expression twice.
    QCoro::Task<std::optional<PostgresConnectAttempt>> waiting = unlessShutDown(connecting);
    const std::optional<PostgresConnectAttempt> attempt = co_await waiting;
    if (attempt)
        co_return attempt;
    // Shut down meanwhile: the attempt stops waiting for the server, and its
    // connection is closed where it ends.
    abandonment->signal();
    connecting.then([](const PostgresConnectAttempt &abandoned) {
        if (abandoned.connection)
            PQfinish(abandoned.connection);
    });
    co_return std::nullopt;
}

QCoro::Task<bool> PostgresConnection::acquire()
{
    if (m_shutDown)
        co_return false;
    if (!m_busy) {
        m_busy = true;
        co_return true;
    }
    PostgresWait turn(m_suspended);
    m_waiting.enqueue(&turn);
    co_return co_await turn;
}

void PostgresConnection::release()
{
    if (m_waiting.isEmpty()) {
        m_busy = false;
        return;
    }
    // The connection stays busy and passes to the next waiter, in order,
    // from the event loop rather than from inside this statement's end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_waiting.isEmpty())
                resume(*m_waiting.dequeue(), true);
        },
        Qt::QueuedConnection);
}

QCoro::Task<PostgresResult> PostgresConnection::run(std::function<bool()> send)
{
    m_lost = false;
    if (!isOpen()) {
        m_lost = true;
        co_return PostgresResult {false, QStringLiteral("not connected"), {}};
    }
    if (!send()) {
        const PostgresResult failed {false, libpqMessage(m_connection), {}};
        if (PQstatus(m_connection) == CONNECTION_BAD) {
            m_lost = true;
            close();
        }
        co_return failed;
    }
    int flushed;
    while ((flushed = PQflush(m_connection)) == 1) {
        if (!co_await waitForSocket(Wait::Write))
            break;
    }
    PostgresResult result {true, {}, {}};
    bool answered = flushed == 0;
    while (answered) {
        if (!PQconsumeInput(m_connection)) {
            answered = false;
            break;
        }
        if (!PQisBusy(m_connection))
            break;
        answered = co_await waitForSocket(Wait::Read);
    }
    if (!answered) {
        result = {false, isOpen() ? QStringLiteral("no answer in time") : libpqMessage(m_connection), {}};
        // A half-finished exchange leaves the connection unusable.
        m_lost = true;
        close();
        if (!m_shutDown)
            emit lost();
        co_return result;
    }
    // The rows of the last statement that returned any; the others' go.
    PGresult *rows = nullptr;
    while (PGresult *answer = PQgetResult(m_connection)) {
        const ExecStatusType status = PQresultStatus(answer);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (result.ok)
                result = {false, QString::fromUtf8(PQresultErrorMessage(answer)).trimmed(), {},
                    QByteArray(PQresultErrorField(answer, PG_DIAG_SQLSTATE))};
        } else if (result.ok && status == PGRES_TUPLES_OK) {
            std::swap(rows, answer);
        }
        PQclear(answer);
    }
    if (rows && !result.ok)
        PQclear(std::exchange(rows, nullptr));
    if (rows) {
        std::optional<PostgresRows> converted = co_await convertedRows(rows);
        if (!converted)
            co_return PostgresResult {false, shutDownMessage(), {}};
        result.rows = std::move(*converted);
    }
    // A server that ended the session (a restart's "terminating connection")
    // answers with an error and leaves the connection broken.
    if (!result.ok && PQstatus(m_connection) == CONNECTION_BAD) {
        m_lost = true;
        close();
        if (!m_shutDown)
            emit lost();
        co_return result;
    }
    deliverNotifications();
    co_return result;
}

namespace {

// Takes the answer over and frees it.
PostgresRows takeRows(PGresult *answer)
{
    PostgresRows rows;
    rows.reserve(PQntuples(answer));
    for (int row = 0; row < PQntuples(answer); ++row) {
        QList<std::optional<QByteArray>> values;
        values.reserve(PQnfields(answer));
        for (int column = 0; column < PQnfields(answer); ++column) {
            if (PQgetisnull(answer, row, column))
                values << std::nullopt;
            else
                values << QByteArray(PQgetvalue(answer, row, column), PQgetlength(answer, row, column));
        }
        rows << values;
    }
    PQclear(answer);
    return rows;
}

} // namespace

QCoro::Task<std::optional<PostgresRows>> PostgresConnection::convertedRows(PGresult *answer)
{
    // A whole zone's records would hold the main thread for a long turn;
    // an answer of a few values is read where it arrived.
    constexpr qsizetype valuesReadHere = 4096;
    if (qsizetype(PQntuples(answer)) * PQnfields(answer) <= valuesReadHere)
        co_return takeRows(answer);
    // The answer no longer needs its connection: libpq lets any thread read it.
    QFuture<PostgresRows> converting = QtConcurrent::run([answer] { return takeRows(answer); });
    // Named first, as for the connect attempt.
    QCoro::Task<std::optional<PostgresRows>> waiting = unlessShutDown(converting);
    co_return co_await waiting;
}

QCoro::Task<PostgresResult> PostgresConnection::execScript(QByteArray sql)
{
    if (!co_await acquire())
        co_return PostgresResult {false, shutDownMessage(), {}};
    PostgresResult result = co_await run([&] { return PQsendQuery(m_connection, sql.constData()) == 1; });
    release();
    co_return result;
}

QCoro::Task<PostgresResult> PostgresConnection::execPrepared(
    QByteArray name, QByteArray sql, QList<PostgresParameter> parameters)
{
    if (!co_await acquire())
        co_return PostgresResult {false, shutDownMessage(), {}};
    if (!m_prepared.contains(name)) {
        const PostgresResult prepared = co_await run([&] {
            return PQsendPrepare(m_connection, name.constData(), sql.constData(), int(parameters.size()), nullptr) == 1;
        });
        if (!prepared.ok) {
            release();
            co_return prepared;
        }
        m_prepared.insert(name);
    }
    QList<const char *> values;
    QList<int> lengths;
    QList<int> formats;
    for (const PostgresParameter &parameter : parameters) {
        values << (parameter.value ? parameter.value->constData() : nullptr);
        lengths << int(parameter.value ? parameter.value->size() : 0);
        formats << (parameter.binary ? 1 : 0);
    }
    PostgresResult result = co_await run([&] {
        return PQsendQueryPrepared(m_connection, name.constData(), int(parameters.size()), values.constData(),
                   lengths.constData(), formats.constData(), 0)
            == 1;
    });
    release();
    co_return result;
}

void PostgresConnection::watchNotifications()
{
    if (!isOpen())
        return;
    m_watch = std::make_unique<QSocketNotifier>(PQsocket(m_connection), QSocketNotifier::Read);
    connect(m_watch.get(), &QSocketNotifier::activated, this, &PostgresConnection::onSocketActivity);
}

void PostgresConnection::onSocketActivity()
{
    // A statement in flight reads the socket itself.
    if (m_busy)
        return;
    if (!PQconsumeInput(m_connection) || PQstatus(m_connection) != CONNECTION_OK) {
        close();
        emit lost();
        return;
    }
    deliverNotifications();
}

void PostgresConnection::deliverNotifications()
{
    while (m_connection) {
        PGnotify *notification = PQnotifies(m_connection);
        if (!notification)
            break;
        const int sender = notification->be_pid;
        const QByteArray payload(notification->extra);
        PQfreemem(notification);
        emit notified(sender, payload);
    }
}

QByteArray PostgresConnection::escapedIdentifier(const QByteArray &identifier) const
{
    char *escaped = PQescapeIdentifier(m_connection, identifier.constData(), size_t(identifier.size()));
    if (!escaped)
        return {};
    QByteArray result(escaped);
    PQfreemem(escaped);
    return result;
}

#include "PostgresConnection.moc"
