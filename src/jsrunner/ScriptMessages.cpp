#include "jsrunner/ScriptMessages.h"

#include "base/Json.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <algorithm>

namespace ScriptMessages {

namespace {

bool isContextValue(const Json &value);

bool isWrapper(const Json &value)
{
    if (value.size() != 1)
        return false;
    if (const auto map = value.find(JSRunnerProtocol::mapTag); map != value.end())
        return map->is_object() && std::all_of(map->begin(), map->end(), isContextValue);
    const auto date = value.find(JSRunnerProtocol::dateTag);
    return date != value.end() && date->is_number();
}

bool isContextValue(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::null:
        return true;
    case Json::value_t::array:
        return std::all_of(value.begin(), value.end(), isContextValue);
    case Json::value_t::object:
        return isWrapper(value);
    default:
        return false;
    }
}

std::optional<QString> textMember(const Json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

QByteArray encodeReplyBody(const ScriptReply &reply)
{
    Json message {
        {JSRunnerProtocol::resultKey, reply.result},
        {JSRunnerProtocol::executionTimeKey, reply.executionTime},
    };
    if (reply.error)
        message[JSRunnerProtocol::errorKey] = *reply.error;
    return JsonText::compact(message);
}

} // namespace

std::optional<ScriptRequest> parseRequest(const QByteArray &json)
{
    if (json.size() > JSRunnerProtocol::maxMessageBytes)
        return std::nullopt;
    // Checked while parsing, before any recursive walk can exhaust the stack.
    bool tooDeep = false;
    const Json::parser_callback_t depthGuard = [&tooDeep](int depth, Json::parse_event_t, Json &) {
        tooDeep = tooDeep || depth > JSRunnerProtocol::maxNestingDepth;
        return !tooDeep;
    };
    const Json message = Json::parse(json.begin(), json.end(), depthGuard, false);
    if (tooDeep || !message.is_object())
        return std::nullopt;

    const auto script = textMember(message, JSRunnerProtocol::scriptKey);
    const auto clipboard = textMember(message, JSRunnerProtocol::clipboardContentsKey);
    const auto context = message.find(JSRunnerProtocol::contextKey);
    if (!script || !clipboard || context == message.end() || !context->is_object()
        || !std::all_of(context->begin(), context->end(), isContextValue))
        return std::nullopt;
    return ScriptRequest {*script, *context, *clipboard};
}

QByteArray encodeReply(const ScriptReply &reply)
{
    const QByteArray body = encodeReplyBody(reply);
    if (body.size() <= JSRunnerProtocol::maxMessageBytes)
        return body;
    const QString tooLarge = QStringLiteral("The script's result is too large to return (more than %1 MiB as text)")
                                 .arg(JSRunnerProtocol::maxMessageBytes / (1024 * 1024));
    return encodeReplyBody({QString(), reply.executionTime, tooLarge});
}

} // namespace ScriptMessages
