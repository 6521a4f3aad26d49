#include "platform/linux/InstanceListener.h"

#include "base/Logging.h"
#include "platform/linux/InstanceMessage.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcInstance, "InstanceChannel")

// Room for the connections of many starts at once (a page or a script
// opening a burst of links); the system caps it at its own maximum.
constexpr int connectionBacklog = 1024;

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

InstanceListener::InstanceListener(InstanceChannel &channel, InstanceMessageLimits limits)
    : m_channel(channel)
    , m_limits(limits)
{ }

void InstanceListener::listen(const QString &path)
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket left there belongs to an instance that died.
    QLocalServer::removeServer(path);
    server->setListenBacklogSize(connectionBacklog);
    // Without the socket this is still the one instance; later starts then
    // find it unreachable.
    if (!server->listen(path)) {
        qCWarning(lcInstance) << "cannot listen for later starts:" << server->errorString();
        return;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] { accept(*server); });
}

void InstanceListener::accept(QLocalServer &server)
{
    while (QLocalSocket *socket = server.nextPendingConnection()) {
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

void InstanceListener::readFrom(QLocalSocket *socket)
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
    // The channel outlives the listener; a call still queued when it
    // goes is dropped with it.
    QMetaObject::invokeMethod(
        &m_channel,
        [channel = &m_channel, arguments = message->arguments] { emit channel->argumentsReceived(arguments); },
        Qt::QueuedConnection);
}

void InstanceListener::drop(QLocalSocket *socket, const char *reason)
{
    // Never the message's text: it may hold link parameters.
    qCWarning(lcInstance) << "dropped a message from a later start because" << reason;
    stopReading(socket);
    socket->abort();
    socket->deleteLater();
}

void InstanceListener::refuse(QLocalSocket *socket, const char *reason)
{
    // Told, so that the sender gives up instead of sending the same again.
    socket->putChar(InstanceMessage::refusal);
    socket->flush();
    drop(socket, reason);
}

void InstanceListener::stopReading(QLocalSocket *socket)
{
    socket->disconnect(this);
    // The message's deadline; it goes with the socket.
    for (QTimer *deadline : socket->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        deadline->stop();
}
