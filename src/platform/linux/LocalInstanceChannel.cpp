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

// How long a later start keeps trying while the instance holding the lock is
// still starting up and not yet listening.
constexpr auto reachPatience = 5s;
constexpr auto retryInterval = 50ms;

QString lockPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.lock");
}
QString socketPath(const QString &folder)
{
    return folder + QStringLiteral("/verbatix.socket");
}

bool handOver(const QString &path, const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(retryInterval.count())))
        return false;
    socket.write(InstanceMessage::encode(arguments));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(5000))
            return false;
    }
    // The instance closes the connection once it has read the whole message.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(5000);
    return true;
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
    const QDeadlineTimer deadline(reachPatience);
    while (true) {
        if (lock->tryLock()) {
            // Without the socket this is still the one instance; later
            // starts then find it unreachable.
            std::unique_ptr<LocalInstanceChannel> channel(new LocalInstanceChannel(std::move(lock), limits));
            channel->listen(socketPath(runtimeFolder));
            return {Role::Running, std::move(channel)};
        }
        if (lock->error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "cannot create the instance lock in" << runtimeFolder;
            return {Role::Unreachable, nullptr};
        }
        if (handOver(socketPath(runtimeFolder), arguments))
            return {Role::HandedOver, nullptr};
        if (deadline.hasExpired()) {
            qCWarning(lcInstance) << "an instance holds the lock but does not answer on its socket";
            return {Role::Unreachable, nullptr};
        }
        QThread::msleep(ulong(retryInterval.count()));
    }
}

LocalInstanceChannel::LocalInstanceChannel(std::unique_ptr<QLockFile> lock, Limits limits)
    : m_lock(std::move(lock))
    , m_limits(limits)
{ }

LocalInstanceChannel::~LocalInstanceChannel() = default;

void LocalInstanceChannel::listen(const QString &path)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left there belongs to an instance that died.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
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
        drop(socket, "it is too large");
        return;
    }
    if (socket->bytesAvailable() < InstanceMessage::headerSize + qint64(length))
        return;
    socket->skip(InstanceMessage::headerSize);
    const std::optional<QStringList> arguments = InstanceMessage::decode(socket->read(length));
    if (!arguments || socket->bytesAvailable() > 0) {
        drop(socket, "it is malformed");
        return;
    }
    // Closing first ends the sender's wait; the arguments are handled after.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit argumentsReceived(*arguments);
}

void LocalInstanceChannel::drop(QLocalSocket *socket, const char *reason)
{
    // Never the message's text: it may hold link parameters.
    qCWarning(lcInstance) << "dropped a message from a later start because" << reason;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
