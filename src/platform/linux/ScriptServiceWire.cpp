#include "platform/linux/ScriptServiceWire.h"

#include "base/Json.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <QDateTime>

namespace ScriptServiceWire {

namespace {

Json contextValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QDateTime:
        return {{JSRunnerProtocol::dateTag, value.toDateTime().toMSecsSinceEpoch()}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Json elements = Json::array();
        for (const QVariant &element : value.toList())
            elements.push_back(contextValue(element));
        return elements;
    }
    case QMetaType::QVariantMap: {
        Json members = Json::object();
        const QVariantMap map = value.toMap();
        for (auto member = map.cbegin(); member != map.cend(); ++member)
            members[member.key().toStdString()] = contextValue(member.value());
        return {{JSRunnerProtocol::mapTag, members}};
    }
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QByteArray> encodeRequest(const ScriptServiceRequest &request)
{
    const Json context = contextValue(request.context).at(JSRunnerProtocol::mapTag);
    const QByteArray body = JsonText::compact({
        {JSRunnerProtocol::scriptKey, request.script},
        {JSRunnerProtocol::contextKey, context},
        {JSRunnerProtocol::clipboardContentsKey, request.clipboardContents},
    });
    if (body.size() > JSRunnerProtocol::maxMessageBytes)
        return std::nullopt;
    return JSRunnerProtocol::frameHeader(quint32(body.size())) + body;
}

std::optional<ScriptServiceReply> decodeReply(const QByteArray &body)
{
    const Json message = Json::parse(body.begin(), body.end(), nullptr, false);
    if (!message.is_object())
        return std::nullopt;
    const auto result = message.find(JSRunnerProtocol::resultKey);
    const auto executionTime = message.find(JSRunnerProtocol::executionTimeKey);
    const auto error = message.find(JSRunnerProtocol::errorKey);
    if (result == message.end() || !result->is_string() || executionTime == message.end() || !executionTime->is_number()
        || (error != message.end() && !error->is_string()))
        return std::nullopt;
    ScriptServiceReply reply {result->get<QString>(), executionTime->get<double>()};
    if (error != message.end())
        reply.error = error->get<QString>();
    return reply;
}

} // namespace ScriptServiceWire
