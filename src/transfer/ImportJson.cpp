#include "transfer/ImportJson.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"
#include "transfer/TextDecoding.h"

namespace ImportJson {

namespace {

// Whether containers open inside more than `limit` others, brackets inside
// texts left out. Read before parsing rather than by the parser's callback:
// with a callback, every closing object walks all that its parent holds so
// far, and a list of many snippets takes time that grows with its square.
bool nestsDeeperThan(const QByteArray &bytes, int limit)
{
    int depth = 0;
    bool inText = false;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char character = bytes[at];
        if (inText) {
            if (character == '\\')
                ++at;
            else if (character == '"')
                inText = false;
        } else if (character == '"') {
            inText = true;
        } else if (character == '[' || character == '{') {
            if (++depth > limit)
                return true;
        } else if (character == ']' || character == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parse(const QByteArray &bytes, const QString &fileName, bool containersOnly)
{
    if (nestsDeeperThan(bytes, ImportLimits::maxNesting))
        throw ImportError::parseError(u'\'' + fileName
            + QStringLiteral("' was not read: it is nested more than %1 levels deep.").arg(ImportLimits::maxNesting));
    Json document = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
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
