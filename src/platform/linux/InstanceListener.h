#pragma once

#include "platform/InstanceChannel.h"
#include "platform/linux/LocalInstanceChannel.h"

#include <QObject>

class QLocalServer;
class QLocalSocket;

// The running instance's end of the local socket: takes later starts'
// connections and reads their messages, on the thread it lives on, and hands
// each message's arguments to the channel on the channel's thread. It is
// made on the side thread (see SideThread): the main thread's loop turns for
// every key typed and would poll a socket that a later start seldom connects
// to on each turn. The channel outlives it.
class InstanceListener final : public QObject
{
public:
    InstanceListener(InstanceChannel &channel, InstanceMessageLimits limits);

    // Listens at the path, taking over a socket that a dead instance left
    // there; logged when it cannot.
    void listen(const QString &path);

private:
    void accept(QLocalServer &server);
    void readFrom(QLocalSocket *socket);
    void drop(QLocalSocket *socket, const char *reason);
    void refuse(QLocalSocket *socket, const char *reason);
    void stopReading(QLocalSocket *socket);

    InstanceChannel &m_channel;
    InstanceMessageLimits m_limits;
};
