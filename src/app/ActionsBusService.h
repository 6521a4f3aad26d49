#pragma once

#include "app/ActionsBusForwarder.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

class VerbatixActions;

// Offers the actions to the user's other programs on the session bus: owns
// the name "com.corvenhale.Verbatix" (never queued behind another owner) and
// exports /com/corvenhale/Verbatix with the actions interface, which the bus
// can introspect (gdbus, busctl). The exported object lives on a thread of
// its own, so that the bus converts and checks calls of any size there and
// the main thread sees only the calls that passed. Main thread.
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
    bool m_ownsName = false;
};
