#include "storage/ExportData.h"

#include "model/StrictJson.h"

#include <string>

namespace {

template<typename T>

Json arrayOf(const QList<T> &values)
{
    Json array = Json::array();
    for (const T &value : values)
        array.push_back(Json(value));
    return array;
}

template<typename T>

QList<T> requiredList(const Json &json, const char *key)
{
    const Json *array = StrictJson::find(json, key);
    if (!array)
        throw JsonDecodeError(std::string("missing key \"") + key + "\"");
    if (!array->is_array())
        throw JsonDecodeError(std::string("\"") + key + "\": expected an array, found " + JsonText::typeName(*array));
    QList<T> values;
    values.reserve(qsizetype(array->size()));
    for (std::size_t index = 0; index < array->size(); ++index)
        values.append(
            JsonFields::convert<T>((*array)[index], (std::string(key) + '[' + std::to_string(index) + ']').c_str()));
    return values;
}

} // namespace

void to_json(Json &json, const ExportData &data)
{
    json = Json {
        {"snippets", arrayOf(data.snippets)},
        {"groups", arrayOf(data.groups)},
        {"settings", data.settings},
        {"exportedAt", data.exportedAt},
        {"version", data.version},
    };
}

void from_json(const Json &json, ExportData &data)
{
    JsonFields::requireObject(json, "backup");
    data.snippets = requiredList<Snippet>(json, "snippets");
    data.groups = requiredList<SnippetGroup>(json, "groups");
    data.settings = StrictJson::required<AppSettings>(json, "settings");
    data.exportedAt = StrictJson::required<QDateTime>(json, "exportedAt");
    data.version = StrictJson::required<QString>(json, "version");
}
