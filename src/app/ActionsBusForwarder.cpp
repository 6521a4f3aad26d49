#include "app/ActionsBusForwarder.h"

namespace {

QCoro::Task<> sendWhenReady(QDBusConnection connection, QCoro::Task<QDBusMessage> reply)
{
    const QDBusMessage message = co_await std::move(reply);
    connection.send(message);
}

} // namespace

ActionsBusForwarder::ActionsBusForwarder(VerbatixActions &actions, QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_actions(actions)
    , m_connection(std::move(connection))
{ }

void ActionsBusForwarder::forward(const QDBusMessage &request, Call call)
{
    request.setDelayedReply(true);
    // Dropped unrun when this object goes first: the program is ending.
    QMetaObject::invokeMethod(
        this, [this, call = std::move(call)] { sendWhenReady(m_connection, call(m_actions)); }, Qt::QueuedConnection);
}
