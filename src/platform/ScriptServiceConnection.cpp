#include "platform/ScriptServiceConnection.h"

#include <QDateTime>

#include <algorithm>

bool isScriptContextValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QDateTime:
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), isScriptContextValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), isScriptContextValue);
    }
    default:
        return false;
    }
}

ScriptServiceConnection::ScriptServiceConnection(QObject *parent)
    : QObject(parent)
{ }

ScriptServiceConnection::~ScriptServiceConnection() = default;

void ScriptServiceConnection::send(ScriptServiceRequest request)
{
    // Deferred so that no outcome can reach the caller before send() returns.
    QMetaObject::invokeMethod(
        this,
        [this, request = std::move(request)] {
            if (m_ended)
                return;
            if (!isScriptContextValue(request.context)) {
                deliverFailure({ScriptServiceFailure::Kind::Undeliverable,
                    QStringLiteral("The context holds a value that cannot be sent to the script service.")});
                return;
            }
            m_running = true;
            start(request);
        },
        Qt::QueuedConnection);
}

void ScriptServiceConnection::invalidate()
{
    if (m_ended && !m_running)
        return;
    m_ended = true;
    if (m_running) {
        m_running = false;
        stop();
    }
}

void ScriptServiceConnection::deliverReply(const ScriptServiceReply &reply)
{
    if (m_ended)
        return;
    m_ended = true;
    emit replied(reply);
}

void ScriptServiceConnection::deliverFailure(const ScriptServiceFailure &failure)
{
    if (m_ended)
        return;
    m_ended = true;
    emit failed(failure);
}
