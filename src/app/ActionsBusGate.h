#pragma once

#include <QByteArray>
#include <QString>

#include <thread>

#include <dbus/dbus.h>

// Owns the actions' name on the session bus and stands in front of the
// exported object: QtDBus decodes every message it receives whole, in the
// one thread that serves all of the program's bus connections, before any
// of our code sees it, so that a call of a million ids held every bus
// conversation of the program for seconds and filled the heap with a million
// texts. This connection of our own, on a thread of its own, looks at a
// call's undecoded arguments first: a text, or a list of texts, larger in
// bytes than any text within the links' bound can be, or an argument of a
// type that no action takes (other lists, structures, variants), is refused
// at once as org.freedesktop.DBus.Error.InvalidArgs naming the argument,
// never its text; every other message to the name is passed on unchanged to the
// object's own connection (`receiver`, its unique name), whose checks and
// answers stay as they are, and each answer is relayed back to the caller.
class ActionsBusGate final
{
public:
    // `receiver` is the unique name of the connection that exports the
    // object; the gate joins the session bus of the environment, which must
    // be that connection's bus.
    explicit ActionsBusGate(const QString &receiver);
    // Gives the name back and ends the thread.
    ~ActionsBusGate();
    ActionsBusGate(const ActionsBusGate &) = delete;
    ActionsBusGate &operator=(const ActionsBusGate &) = delete;

    // Joins the bus and takes `serviceName`, never queued behind another
    // owner, then starts passing calls on; false, with the reason logged,
    // when the bus is unreachable or another program holds the name.
    bool start(const QString &serviceName);

private:
    static DBusHandlerResult filter(DBusConnection *connection, DBusMessage *message, void *gate);
    static void relayAnswer(DBusPendingCall *pending, void *call);
    void passOn(DBusMessage *call);
    void serve();

    QByteArray m_receiver;
    DBusConnection *m_connection = nullptr;
    std::thread m_thread;
};
