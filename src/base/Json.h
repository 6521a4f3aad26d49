#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

// The JSON conventions of every file the application writes or reads:
// - QString is UTF-8 text; QUuid is canonical upper-case hyphenated text;
// - QDateTime is an ISO 8601 internet date-time in UTC with whole seconds
//   ("2025-01-31T09:30:00Z"); reading accepts "Z" or a numeric offset and no
//   fractional seconds, as the files' original writer does;
// - QByteArray is standard Base64 text;
// - absent optionals are left out; an absent or null key reads as no value;
// - objects are written with their keys sorted.
//
// Readers throw JsonDecodeError naming what was wrong; callers decide whether
// a bad record fails the file or is skipped.

using Json = nlohmann::json;

class JsonDecodeError : public std::runtime_error
{
public:
    explicit JsonDecodeError(const std::string &message)
        : std::runtime_error(message)
    {}
    QString message() const { return QString::fromStdString(what()); }
};

namespace JsonText {

// An invalid date, or one outside the years 1 to 9999, is never written:
// it is logged and the current time takes its place.
QString isoDateTimeText(const QDateTime &dateTime);
// No value when the text is not an ISO 8601 internet date-time.
std::optional<QDateTime> parseIsoDateTime(QStringView text);
QString uuidText(const QUuid &uuid);
std::optional<QUuid> parseUuid(QStringView text);

// The name of a value's JSON type for error messages ("string", "number", …).
std::string typeName(const Json &value);

QByteArray pretty(const Json &value);
QByteArray compact(const Json &value);
// Throws JsonDecodeError when bytes are not one JSON value in UTF-8.
Json parse(const QByteArray &bytes);

} // namespace JsonText

namespace nlohmann {

template<>
struct adl_serializer<QString>
{
    static void to_json(json &j, const QString &value) { j = value.toStdString(); }
    static void from_json(const json &j, QString &value);
};

template<>
struct adl_serializer<QUuid>
{
    static void to_json(json &j, const QUuid &value) { j = JsonText::uuidText(value).toStdString(); }
    static void from_json(const json &j, QUuid &value);
};

template<>
struct adl_serializer<QDateTime>
{
    static void to_json(json &j, const QDateTime &value) { j = JsonText::isoDateTimeText(value).toStdString(); }
    static void from_json(const json &j, QDateTime &value);
};

template<>
struct adl_serializer<QByteArray>
{
    static void to_json(json &j, const QByteArray &value) { j = value.toBase64().toStdString(); }
    static void from_json(const json &j, QByteArray &value);
};

} // namespace nlohmann

// Field access with error messages that name the key.
namespace JsonFields {

template<typename T>
T convert(const Json &value, const char *key)
{
    try {
        return value.get<T>();
    } catch (const JsonDecodeError &error) {
        throw JsonDecodeError(std::string("\"") + key + "\": " + error.what());
    } catch (const nlohmann::json::exception &) {
        throw JsonDecodeError(std::string("\"") + key + "\": unexpected " + JsonText::typeName(value));
    }
}

inline const Json &requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw JsonDecodeError(std::string(what) + ": expected an object, found " + JsonText::typeName(value));
    return value;
}

template<typename T>
T required(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        throw JsonDecodeError(std::string("missing key \"") + key + "\"");
    return convert<T>(*found, key);
}

template<typename T>
std::optional<T> optional(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return convert<T>(*found, key);
}

template<typename T>
T valueOr(const Json &object, const char *key, T fallback)
{
    return optional<T>(object, key).value_or(std::move(fallback));
}

template<typename T>
void putOptional(Json &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = *value;
}

} // namespace JsonFields
