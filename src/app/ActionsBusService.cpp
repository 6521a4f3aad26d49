#include "app/ActionsBusService.h"

#include "app/ActionsBusAdaptor.h"
#include "app/ActionsBusGate.h"
#include "base/Logging.h"

#include <QDBusMetaType>

namespace {
VERBATIX_LOGGING_CATEGORY(lcActions, "Actions")
} // namespace

ActionsBusService::ActionsBusService(VerbatixActions &actions, QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_forwarder(actions, m_connection)
    , m_exported(new QObject)
{
    // Lists of entities travel as aa{sv}.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    new ActionsBusAdaptor(m_forwarder, m_connection, m_exported);
    m_busThread.setObjectName(QStringLiteral("ActionsBus"));
    m_exported->moveToThread(&m_busThread);
    connect(&m_busThread, &QThread::finished, m_exported, &QObject::deleteLater);
    m_busThread.start();
}

ActionsBusService::~ActionsBusService()
{
    m_gate.reset();
    m_connection.unregisterObject(objectPath);
    m_busThread.quit();
    m_busThread.wait();
}

bool ActionsBusService::start()
{
    if (!m_connection.isConnected()) {
        qCWarning(lcActions) << "no session bus; the actions are not offered:" << m_connection.lastError().message();
        return false;
    }
    // The object first, so that whoever sees the name can call it at once.
    if (!m_connection.registerObject(objectPath, m_exported, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcActions) << "the object" << objectPath << "could not be exported; the actions are not offered";
        return false;
    }
    m_gate = std::make_unique<ActionsBusGate>(m_connection.baseService());
    if (!m_gate->start(serviceName)) {
        m_gate.reset();
        m_connection.unregisterObject(objectPath);
        return false;
    }
    return true;
}
