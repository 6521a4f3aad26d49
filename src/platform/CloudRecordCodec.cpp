#include "platform/CloudRecordCodec.h"

#include "base/Json.h"

#include <QTimeZone>

#include <limits>

namespace CloudRecordCodec {

namespace {

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

std::optional<QByteArray> fromBase64(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(value.get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<Json> encodedValue(const CloudValue &value)
{
    struct Visitor
    {
        std::optional<Json> operator()(const QString &text) { return Json {{"t", "s"}, {"v", text.toStdString()}}; }
        std::optional<Json> operator()(const QStringList &list)
        {
            Json items = Json::array();
            for (const QString &text : list)
                items.push_back(text.toStdString());
            return Json {{"t", "l"}, {"v", items}};
        }
        std::optional<Json> operator()(qint64 number) { return Json {{"t", "i"}, {"v", number}}; }
        std::optional<Json> operator()(bool flag) { return Json {{"t", "b"}, {"v", flag}}; }
        std::optional<Json> operator()(const QDateTime &date)
        {
            return Json {{"t", "d"}, {"v", date.toMSecsSinceEpoch()}};
        }
        std::optional<Json> operator()(const QByteArray &bytes) { return Json {{"t", "y"}, {"v", base64(bytes)}}; }
        std::optional<Json> operator()(const CloudAsset &asset)
        {
            const std::optional<QByteArray> bytes = asset.readBytes();
            if (!bytes)
                return std::nullopt;
            return Json {{"t", "a"}, {"v", base64(*bytes)}};
        }
    };
    return std::visit(Visitor {}, value);
}

std::optional<qint64> int64Value(const Json &value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value.get<qint64>();
}

std::optional<CloudValue> decodedValue(
    const Json &entry, const std::function<CloudAsset(const QByteArray &)> &storeAsset)
{
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("t") || !entry.contains("v")
        || !entry["t"].is_string())
        return std::nullopt;
    const std::string kind = entry["t"].get<std::string>();
    const Json &value = entry["v"];
    if (kind == "s" && value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (kind == "l" && value.is_array()) {
        QStringList list;
        for (const Json &item : value) {
            if (!item.is_string())
                return std::nullopt;
            list << QString::fromStdString(item.get<std::string>());
        }
        return list;
    }
    if (kind == "i" && int64Value(value))
        return *int64Value(value);
    if (kind == "b" && value.is_boolean())
        return value.get<bool>();
    if (kind == "d" && int64Value(value)) {
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(*int64Value(value), QTimeZone::utc());
        if (!date.isValid())
            return std::nullopt;
        return date;
    }
    if (kind == "y" || kind == "a") {
        const std::optional<QByteArray> bytes = fromBase64(value);
        if (!bytes)
            return std::nullopt;
        if (kind == "y")
            return *bytes;
        return storeAsset(*bytes);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> encode(const CloudRecord::Fields &fields)
{
    Json object = Json::object();
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        std::optional<Json> value = encodedValue(field.value());
        if (!value)
            return std::nullopt;
        object[field.key().toStdString()] = std::move(*value);
    }
    return JsonText::compact(object);
}

std::optional<CloudRecord::Fields> decode(
    const QByteArray &bytes, const std::function<CloudAsset(const QByteArray &)> &storeAsset)
{
    try {
        const Json object = JsonText::parse(bytes);
        if (!object.is_object())
            return std::nullopt;
        CloudRecord::Fields fields;
        for (const auto &[name, entry] : object.items()) {
            std::optional<CloudValue> value = decodedValue(entry, storeAsset);
            if (!value)
                return std::nullopt;
            fields.insert(QString::fromStdString(name), std::move(*value));
        }
        return fields;
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

} // namespace CloudRecordCodec
