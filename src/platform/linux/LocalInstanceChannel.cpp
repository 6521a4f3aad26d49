#include "platform/linux/LocalInstanceChannel.h"

#include "base/Logging.h"
#include "platform/linux/InstanceMessage.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcInstance, "InstanceChannel")

using namespace std::chrono_literals;

// How long a later start keeps trying to hand its arguments over, from its
// first attempt: while the instance holding the lock is still starting up
// and not yet listening, while many starts at once fill its queue of
// connections, and while its event loop is busy with earlier ones. Only an
// instance that stays unreachable or silent this long counts as unhealthy.
constexpr auto handOverPatience = 60s;
constexpr auto retryInterval = 50ms;
// Room for the connections of many starts at once (a page or a script
// opening a burst of links); the system caps it at its own maximum.
constexpr int connectionBacklog = 1024;

QString lockPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.lock");
}
QString socketPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.socket");
}

enum class Delivery {
    // Nothing took the connection, or the instance closed it without a word
    // before it had the whole message: worth another try, which cannot
    // deliver the arguments twice.
    NotReached,
    Taken,
    // The instance refused the message; sending it again would not go better.
    Refused,
    // The connection stayed open without an answer until the deadline.
    Unanswered,
};

Delivery handOver(const QString &path, const QStringList &arguments, const QDeadlineTimer &deadline)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(retryInterval.count())))
        return Delivery::NotReached;
    socket.write(InstanceMessage::encode(arguments));
    // Waits while the connection is open: an instance that has the message
    // but no turn of its event loop yet will answer, and a second copy could
    // be served twice.
    while (socket.bytesAvailable() == 0) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Delivery::NotReached;
        if (deadline.hasExpired())
            return Delivery::Unanswered;
        socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    char answer = 0;
    if (!socket.getChar(&answer))
        return Delivery::NotReached;
    return answer == InstanceMessage::receipt ? Delivery::Taken : Delivery::Refused;
}

// The socket is user-only already; this also turns away a peer of another
// user that reached it through a folder with looser permissions.
bool isSameUser(const QLocalSocket &socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

LocalInstanceChannel::Claim LocalInstanceChannel::claim(
    const QString &runtimeFolder, const QStringList &arguments, Limits limits)
{
    auto lock = std::make_unique<QLockFile>(lockPath(runtimeFolder));
    // The lock lives as long as the instance; only a holder that is gone
    // makes it stale.
    lock->setStaleLockTime(0ms);
    const QDeadlineTimer deadline(handOverPatience);
    while (true) {
        if (lock->tryLock()) {
            std::unique_ptr<LocalInstanceChannel> channel(
                new LocalInstanceChannel(std::move(lock), socketPath(runtimeFolder), limits));
            return {Role::Running, std::move(channel)};
        }
        if (lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "cannot create the instance lock in" << runtimeFolder;
            return {Role::Unreachable, nullptr};
        }
        switch (handOver(socketPath(runtimeFolder), arguments, deadline)) {
        case Delivery::Taken:
            return {Role::HandedOver, nullptr};
        case Delivery::Refused:
            qCWarning(lcInstance) << "the running instance refused this start's arguments";
            return {Role::NotTaken, nullptr};
        case Delivery::Unanswered:
            qCWarning(lcInstance) << "the running instance did not answer this start within" << handOverPatience.count()
                                  << "s";
            return {Role::NotTaken, nullptr};
        case Delivery::NotReached:
            break;
        }
        if (deadline.hasExpired()) {
            qCWarning(lcInstance) << "an instance holds the lock but does not take later starts on its socket";
            return {Role::Unreachable, nullptr};
        }
        QThread::msleep(ulong(retryInterval.count()));
    }
}

LocalInstanceChannel::LocalInstanceChannel(std::unique_ptr<QLockFile> lock, QString socketPath, Limits limits)
    : m_lock(std::move(lock))
    , m_socketPath(std::move(socketPath))
    , m_limits(limits)
{ }

LocalInstanceChannel::~LocalInstanceChannel() = default;

void LocalInstanceChannel::listen()
{
    Q_ASSERT(!m_server);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left there belongs to an instance that died.
    QLocalServer::removeServer(m_socketPath);
    m_server->setListenBacklogSize(connectionBacklog);
    // Without the socket this is still the one instance; later starts then
    // find it unreachable.
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &LocalInstanceChannel::accept);
}

void LocalInstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUser(*socket)) {
            drop(socket, "the sender is another user");
            continue;
        }
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, socket] { drop(socket, "it did not arrive in time"); });
        timeout->start(m_limits.messageTimeout);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void LocalInstanceChannel::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < InstanceMessage::headerSize)
        return;
    const quint32 length = InstanceMessage::payloadLength(socket->peek(InstanceMessage::headerSize));
    if (length > quint64(m_limits.maxMessageBytes)) {
        refuse(socket, "it is too large");
        return;
    }
    if (socket->bytesAvailable() < InstanceMessage::headerSize + qint64(length))
        return;
    socket->skip(InstanceMessage::headerSize);
    const std::optional<InstanceMessage::Decoded> message
        = InstanceMessage::decode(socket->read(length), m_limits.maxArguments);
    if (!message || socket->bytesAvailable() > 0) {
        refuse(socket, "it is malformed");
        return;
    }
    // The receipt ends the sender's wait; the arguments are handled after.
    stopReading(socket);
    socket->putChar(InstanceMessage::receipt);
    socket->disconnectFromServer();
    if (message->dropped > 0) {
        qCWarning(lcInstance) << "dropped" << message->dropped << "arguments of a later start after the first"
                              << m_limits.maxArguments;
    }
    emit argumentsReceived(message->arguments);
}

void LocalInstanceChannel::drop(QLocalSocket *socket, const char *reason)
{
    // Never the message's text: it may hold link parameters.
    qCWarning(lcInstance) << "dropped a message from a later start because" << reason;
    stopReading(socket);
    socket->abort();
    socket->deleteLater();
}

void LocalInstanceChannel::refuse(QLocalSocket *socket, const char *reason)
{
    // Told, so that the sender gives up instead of sending the same again.
    socket->putChar(InstanceMessage::refusal);
    socket->flush();
    drop(socket, reason);
}

void LocalInstanceChannel::stopReading(QLocalSocket *socket)
{
    socket->disconnect(this);
    // The message's deadline; it goes with the socket.
    for (QTimer *deadline : socket->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        deadline->stop();
}
