#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

#include <QCoro/QCoroTask>

class VerbatixActions;

// Hands the bus calls that passed their checks from the thread that received
// them to the actions on the main thread, and sends each reply once the
// action is done, so that a call never waits on another. Lives on the main
// thread; forward() may be called from any thread.
class ActionsBusForwarder final : public QObject
{
    Q_OBJECT

public:
    // Starts an action and gives the reply to send when it is done.
    using Call = std::function<QCoro::Task<QDBusMessage>(VerbatixActions &actions)>;

    ActionsBusForwarder(VerbatixActions &actions, QDBusConnection connection, QObject *parent = nullptr);

    // Answers `request` later with what `call` gives. Call it in the slot
    // that received the request, which then returns without a reply.
    void forward(const QDBusMessage &request, Call call);

private:
    VerbatixActions &m_actions;
    QDBusConnection m_connection;
};
