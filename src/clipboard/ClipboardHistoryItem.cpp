#include "clipboard/ClipboardHistoryItem.h"

#include "base/Json.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace {

void mixOptional(QtPrivate::QHashCombine &combine, size_t &seed, const std::optional<QString> &text)
{
    seed = combine(seed, text.has_value());
    if (text)
        seed = combine(seed, *text);
}

} // namespace

namespace ClipboardHistoryTime {

namespace {

// The reference date of the files' timestamps.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

double toReferenceSeconds(const QDateTime &dateTime)
{
    return double(referenceDate().msecsTo(dateTime)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    // Far beyond any date QDateTime can hold: rejected rather than wrapped.
    constexpr double limit = 1e14;
    if (!std::isfinite(seconds) || std::abs(seconds) > limit)
        throw JsonDecodeError("clipboard item timestamp is out of range");
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

} // namespace ClipboardHistoryTime

size_t qHash(const ClipboardHistoryItem &item, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.id);
    seed = combine(seed, item.content);
    seed = combine(seed, item.timestamp);
    mixOptional(combine, seed, item.sourceAppBundleId);
    mixOptional(combine, seed, item.sourceAppName);
    return seed;
}

void to_json(Json &json, const ClipboardHistoryItem &item)
{
    json = Json::object();
    json["id"] = item.id;
    json["content"] = item.content;
    json["timestamp"] = ClipboardHistoryTime::toReferenceSeconds(item.timestamp);
    JsonFields::putOptional(json, "sourceAppBundleId", item.sourceAppBundleId);
    JsonFields::putOptional(json, "sourceAppName", item.sourceAppName);
}

void from_json(const Json &json, ClipboardHistoryItem &item)
{
    JsonFields::requireObject(json, "clipboard item");
    const auto timestamp = json.find("timestamp");
    if (timestamp == json.end() || !timestamp->is_number())
        throw JsonDecodeError("clipboard item has no numeric \"timestamp\"");
    item = ClipboardHistoryItem {
        .id = JsonFields::required<QUuid>(json, "id"),
        .content = JsonFields::required<QString>(json, "content"),
        .timestamp = ClipboardHistoryTime::fromReferenceSeconds(timestamp->get<double>()),
        .sourceAppBundleId = JsonFields::optional<QString>(json, "sourceAppBundleId"),
        .sourceAppName = JsonFields::optional<QString>(json, "sourceAppName"),
    };
}

namespace ClipboardHistoryPayload {

QByteArray encode(const QList<ClipboardHistoryItem> &items)
{
    Json array = Json::array();
    for (const ClipboardHistoryItem &item : items)
        array.push_back(item);
    return JsonText::compact(array);
}

QList<ClipboardHistoryItem> decode(const QByteArray &bytes)
{
    const Json array = JsonText::parse(bytes);
    if (!array.is_array())
        throw JsonDecodeError("clipboard history is a " + JsonText::typeName(array) + ", not an array");
    QList<ClipboardHistoryItem> items;
    items.reserve(qsizetype(array.size()));
    for (const Json &element : array)
        items.append(element.get<ClipboardHistoryItem>());
    return items;
}

} // namespace ClipboardHistoryPayload
