#include "sync/SyncOutboxState.h"

#include "base/Json.h"

#include <limits>

namespace {

Json mapJson(const QHash<QUuid, quint64> &map)
{
    Json object = Json::object();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object[JsonText::uuidText(entry.key()).toStdString()] = entry.value();
    return object;
}

quint64 generationValue(const Json &value)
{
    if (!value.is_number_unsigned())
        throw JsonDecodeError("a generation is not an unsigned integer");
    return value.get<quint64>();
}

QHash<QUuid, quint64> mapFromJson(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw JsonDecodeError(std::string("missing key \"") + key + '"');
    if (!found->is_object())
        throw JsonDecodeError(std::string("\"") + key + "\" is not an object");
    QHash<QUuid, quint64> map;
    for (const auto &[text, generation] : found->items()) {
        const std::optional<QUuid> id = JsonText::parseUuid(QString::fromStdString(text));
        if (!id)
            throw JsonDecodeError("\"" + text + "\" is not a UUID");
        map.insert(*id, generationValue(generation));
    }
    return map;
}

} // namespace

quint64 SyncOutboxState::generationAfter(quint64 generation)
{
    return generation == std::numeric_limits<quint64>::max() ? 1 : generation + 1;
}

QByteArray SyncOutboxState::toJson() const
{
    return JsonText::compact(toJsonValue());
}

Json SyncOutboxState::toJsonValue() const
{
    Json object = Json::object();
    object["changes"] = mapJson(changes);
    object["deletions"] = mapJson(deletions);
    object["nextGeneration"] = nextGeneration;
    return object;
}

std::variant<SyncOutboxState, QString> SyncOutboxState::fromJson(const QByteArray &bytes)
{
    try {
        return fromJsonValue(JsonText::parse(bytes));
    } catch (const JsonDecodeError &error) {
        return QStringLiteral("The outbox journal could not be read: ") + error.message();
    }
}

std::variant<SyncOutboxState, QString> SyncOutboxState::fromJsonValue(const Json &object)
{
    try {
        if (!object.is_object())
            return QStringLiteral("The outbox journal is not a JSON object.");
        SyncOutboxState state;
        state.changes = mapFromJson(object, "changes");
        state.deletions = mapFromJson(object, "deletions");
        const auto next = object.find("nextGeneration");
        if (next == object.end())
            throw JsonDecodeError("missing key \"nextGeneration\"");
        state.nextGeneration = generationValue(*next);
        return state;
    } catch (const JsonDecodeError &error) {
        return QStringLiteral("The outbox journal could not be read: ") + error.message();
    }
}
