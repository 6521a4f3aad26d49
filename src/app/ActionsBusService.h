#pragma once

#include "app/ActionsBusForwarder.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class ActionsBusGate;
class VerbatixActions;

// Offers the actions to the user's other programs on the session bus: the
// name "com.corvenhale.Verbatix" (never queued behind another owner) is held
// by a gate of our own that refuses calls too large to decode before QtDBus
// decodes them (ActionsBusGate), and passes the rest on to
// /com/corvenhale/Verbatix with the actions interface, exported on
// `connection`, which the bus can introspect (gdbus, busctl). The exported
// object lives on a thread of its own, so that the exact checks of a call
// run there and the main thread sees only the calls that passed. Main
// thread.
class ActionsBusService final : public QObject
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("com.corvenhale.Verbatix");
    static inline const QString objectPath = QStringLiteral("/com/corvenhale/Verbatix");

    ActionsBusService(VerbatixActions &actions, QDBusConnection connection, QObject *parent = nullptr);
    // Gives the name and the object back and ends the bus thread.
    ~ActionsBusService() override;

    // Exports the object and takes the name; false, with the reason logged,
    // when the bus is unreachable or another program holds the name.
    bool start();

private:
    QDBusConnection m_connection;
    ActionsBusForwarder m_forwarder;
    QThread m_busThread;
    // Lives on the bus thread, which deletes it as it ends.
    QObject *m_exported;
    std::unique_ptr<ActionsBusGate> m_gate;
};
