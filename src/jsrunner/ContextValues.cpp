#include "jsrunner/ContextValues.h"

#include "jsrunner/JSText.h"
#include "scriptprotocol/JSRunnerProtocol.h"

#include <QString>

#include <vector>

namespace ContextValues {

namespace {

JSObjectRef makeObject(JSContextRef context, const nlohmann::json &members)
{
    JSObjectRef object = JSObjectMake(context, nullptr, nullptr);
    for (const auto &[key, value] : members.items()) {
        JSText::setOwnProperty(context, object, QString::fromStdString(key), toJSValue(context, value));
    }
    return object;
}

JSObjectRef makeArray(JSContextRef context, const nlohmann::json &elements)
{
    std::vector<JSValueRef> values;
    values.reserve(elements.size());
    for (const auto &element : elements)
        values.push_back(toJSValue(context, element));
    return JSObjectMakeArray(context, values.size(), values.data(), nullptr);
}

JSObjectRef makeDate(JSContextRef context, double milliseconds)
{
    JSValueRef time = JSValueMakeNumber(context, milliseconds);
    return JSObjectMakeDate(context, 1, &time, nullptr);
}

} // namespace

JSValueRef toJSValue(JSContextRef context, const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return JSText::makeString(context, QString::fromStdString(value.get<std::string>()));
    case nlohmann::json::value_t::boolean:
        return JSValueMakeBoolean(context, value.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return JSValueMakeNumber(context, value.get<double>());
    case nlohmann::json::value_t::array:
        return makeArray(context, value);
    case nlohmann::json::value_t::object:
        if (const auto date = value.find(JSRunnerProtocol::dateTag); date != value.end())
            return makeDate(context, date->get<double>());
        return makeObject(context, value.at(JSRunnerProtocol::mapTag));
    default:
        return JSValueMakeNull(context);
    }
}

void install(JSContextRef context, const nlohmann::json &entries)
{
    for (const auto &[key, value] : entries.items())
        JSText::setGlobal(context, QString::fromStdString(key), toJSValue(context, value));
}

} // namespace ContextValues
