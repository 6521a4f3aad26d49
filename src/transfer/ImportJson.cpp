#include "transfer/ImportJson.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"
#include "transfer/TextDecoding.h"

namespace ImportJson {

std::optional<Json> parse(const QByteArray &bytes, const QString &fileName, bool containersOnly)
{
    bool tooDeep = false;
    Json document = Json::parse(
        bytes.cbegin(), bytes.cend(),
        [&](int depth, Json::parse_event_t event, Json &) {
            // Depth counts from 0 at the outermost container.
            const bool opens = event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start;
            if (opens && depth >= ImportLimits::maxNesting)
                tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep)
        throw ImportError::parseError(u'\'' + fileName
            + QStringLiteral("' was not read: it is nested more than %1 levels deep.").arg(ImportLimits::maxNesting));
    if (document.is_discarded())
        return std::nullopt;
    if (containersOnly && !document.is_object() && !document.is_array())
        return std::nullopt;
    return document;
}

Json document(const QByteArray &bytes, const QString &fileName, bool containersOnly, const QString &source)
{
    if (auto parsed = parse(bytes, fileName, containersOnly))
        return std::move(*parsed);
    if (!TextDecoding::decodeUtf8(bytes))
        throw ImportError::notUtf8(fileName);
    throw ImportError::invalidFormat(source);
}

std::optional<QString> firstString(const Json &object, const QStringList &keys)
{
    for (const auto &key : keys) {
        const auto found = object.find(key.toStdString());
        if (found != object.end() && found->is_string())
            return QString::fromStdString(found->get<std::string>());
    }
    return std::nullopt;
}

bool enabledFlag(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() || !found->is_boolean() || found->get<bool>();
}

bool isObjectArray(const Json &value)
{
    return value.is_array()
        && std::all_of(value.begin(), value.end(), [](const Json &element) { return element.is_object(); });
}

const Json *objectArray(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && isObjectArray(*found) ? &*found : nullptr;
}

} // namespace ImportJson
