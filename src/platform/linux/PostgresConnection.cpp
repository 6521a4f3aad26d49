#include "platform/linux/PostgresConnection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <libpq-fe.h>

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

} // namespace

PostgresConnection::PostgresConnection(std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_timeout(timeout)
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

QCoro::Task<bool> PostgresConnection::waitForSocket(Wait wait)
{
    const int socket = m_connection ? PQsocket(m_connection) : -1;
    if (socket < 0)
        co_return false;
    // Owned by the connection: when the connection goes, so does the waiter,
    // and the waiting coroutine is never resumed into a connection that is gone.
    auto *waiter = new SocketWaiter(
        socket, wait == Wait::Read ? QSocketNotifier::Read : QSocketNotifier::Write, m_timeout, this);
    const bool ready = co_await qCoro(waiter, &SocketWaiter::finished);
    waiter->deleteLater();
    co_return ready;
}

QCoro::Task<std::optional<QString>> PostgresConnection::open(QMap<QByteArray, QByteArray> parameters)
{
    co_await acquire();
    close();
    QList<const char *> keywords;
    QList<const char *> values;
    for (auto entry = parameters.cbegin(); entry != parameters.cend(); ++entry) {
        keywords << entry.key().constData();
        values << entry.value().constData();
    }
    keywords << nullptr;
    values << nullptr;
    m_connection = PQconnectStartParams(keywords.constData(), values.constData(), 0);
    if (m_connection) {
        // The server's notices ("already exists, skipping") are not for the user's terminal.
        PQsetNoticeProcessor(
            m_connection, [](void *, const char *) {}, nullptr);
    }
    std::optional<QString> failure;
    if (!m_connection) {
        failure = QStringLiteral("Out of memory while connecting to the sync database.");
    } else if (PQstatus(m_connection) == CONNECTION_BAD) {
        failure = libpqMessage(m_connection);
    } else {
        PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
        while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
            if (!co_await waitForSocket(polling == PGRES_POLLING_READING ? Wait::Read : Wait::Write)) {
                failure = QStringLiteral("The sync database did not answer in time.");
                break;
            }
            polling = PQconnectPoll(m_connection);
        }
        if (!failure && polling == PGRES_POLLING_FAILED)
            failure = libpqMessage(m_connection);
        if (!failure && PQsetnonblocking(m_connection, 1) != 0)
            failure = libpqMessage(m_connection);
    }
    if (failure)
        close();
    release();
    co_return failure;
}

QCoro::Task<> PostgresConnection::acquire()
{
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    // Each waiter has a timer of its own, fired exactly once when its turn
    // comes; it belongs to the connection, so a waiter is never resumed
    // into a connection that is gone.
    auto *turn = new QTimer(this);
    turn->setSingleShot(true);
    m_waiting.enqueue(turn);
    co_await qCoro(turn, &QTimer::timeout);
    turn->deleteLater();
}

void PostgresConnection::release()
{
    // The connection stays busy and passes to the next waiter, in order.
    if (!m_waiting.isEmpty())
        m_waiting.dequeue()->start(0);
    else
        m_busy = false;
}

QCoro::Task<PostgresResult> PostgresConnection::run(std::function<bool()> send)
{
    if (!isOpen())
        co_return PostgresResult {false, QStringLiteral("Not connected to the sync database."), {}};
    if (!send())
        co_return PostgresResult {false, libpqMessage(m_connection), {}};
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
        result = {false,
            isOpen() ? QStringLiteral("The sync database did not answer in time.") : libpqMessage(m_connection), {}};
        // A half-finished exchange leaves the connection unusable.
        close();
        emit lost();
        co_return result;
    }
    while (PGresult *answer = PQgetResult(m_connection)) {
        const ExecStatusType status = PQresultStatus(answer);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (result.ok)
                result = {false, QString::fromUtf8(PQresultErrorMessage(answer)).trimmed(), {}};
        } else if (result.ok && status == PGRES_TUPLES_OK) {
            result.rows.clear();
            for (int row = 0; row < PQntuples(answer); ++row) {
                QList<std::optional<QByteArray>> values;
                for (int column = 0; column < PQnfields(answer); ++column) {
                    if (PQgetisnull(answer, row, column))
                        values << std::nullopt;
                    else
                        values << QByteArray(PQgetvalue(answer, row, column), PQgetlength(answer, row, column));
                }
                result.rows << values;
            }
        }
        PQclear(answer);
    }
    deliverNotifications();
    co_return result;
}

QCoro::Task<PostgresResult> PostgresConnection::execScript(QByteArray sql)
{
    co_await acquire();
    PostgresResult result = co_await run([&] { return PQsendQuery(m_connection, sql.constData()) == 1; });
    release();
    co_return result;
}

QCoro::Task<PostgresResult> PostgresConnection::execPrepared(
    QByteArray name, QByteArray sql, QList<PostgresParameter> parameters)
{
    co_await acquire();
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
        PQfreemem(notification);
        emit notified(sender);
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
