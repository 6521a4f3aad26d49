#include "transfer/ImportJson.h"

#include "transfer/BoundedJsonBuilder.h"
#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"
#include "transfer/TextDecoding.h"

#include <algorithm>

namespace ImportJson {

void refuseWhenBounded(BoundedJsonBuilder::Stop stop, const QString &fileName)
{
    switch (stop) {
    case BoundedJsonBuilder::Stop::TooDeep:
        throw ImportError::parseError(u'\'' + fileName
            + QStringLiteral("' was not read: it is nested more than %1 levels deep.").arg(ImportLimits::maxNesting));
    case BoundedJsonBuilder::Stop::TooManyValues:
        throw ImportError::tooManyValues();
    case BoundedJsonBuilder::Stop::TooManyCharacters:
        throw ImportError::tooManyCharacters();
    case BoundedJsonBuilder::Stop::NotJson:
    case BoundedJsonBuilder::Stop::None:
        return;
    }
}

std::optional<Json> parse(const QByteArray &bytes, const QString &fileName, bool containersOnly)
{
    qint64 characters = 0;
    BoundedJsonBuilder builder(characters);
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &builder)) {
        refuseWhenBounded(builder.stop(), fileName);
        return std::nullopt;
    }
    Json document = builder.takeDocument();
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
