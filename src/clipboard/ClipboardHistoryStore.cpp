#include "clipboard/ClipboardHistoryStore.h"

#include "base/Json.h"

#include <QDir>

namespace ClipboardHistoryStore {

namespace {

const QLatin1String itemSuffix(".item");

} // namespace

QString itemFolder(const QString &historyFile)
{
    QString folder = historyFile;
    if (folder.endsWith(QLatin1String(".json")))
        folder.chop(5);
    return folder;
}

QString itemPath(const QString &folder, const QUuid &id)
{
    return QDir(folder).filePath(JsonText::uuidText(id) + itemSuffix);
}

QSet<QUuid> itemFilesIn(const QString &folder)
{
    QSet<QUuid> ids;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.item")}, QDir::Files)) {
        const QStringView stem = QStringView(name).chopped(itemSuffix.size());
        if (const std::optional<QUuid> id = JsonText::parseUuid(stem); id && JsonText::uuidText(*id) == stem)
            ids.insert(*id);
    }
    return ids;
}

QByteArray encodeIndex(const QList<ClipboardHistoryItem> &items)
{
    Json entries = Json::array();
    for (const ClipboardHistoryItem &item : items)
        entries.push_back({{"id", item.id}, {"timestamp", ClipboardHistoryTime::toReferenceSeconds(item.timestamp)}});
    return JsonText::compact(Json {{"items", std::move(entries)}});
}

QByteArray encodeItem(const ClipboardHistoryItem &item)
{
    return JsonText::compact(Json(item));
}

ClipboardHistoryItem decodeItem(const QByteArray &bytes)
{
    return JsonText::parse(bytes).get<ClipboardHistoryItem>();
}

std::variant<QList<ClipboardHistoryItem>, QList<IndexEntry>> decodeHistoryFile(const QByteArray &plaintext)
{
    const Json json = JsonText::parse(plaintext);
    if (json.is_array())
        return ClipboardHistoryPayload::decode(plaintext);
    JsonFields::requireObject(json, "clipboard history index");
    const auto items = json.find("items");
    if (items == json.end() || !items->is_array())
        throw JsonDecodeError("clipboard history index has no \"items\" array");
    QList<IndexEntry> entries;
    entries.reserve(qsizetype(items->size()));
    for (const Json &entry : *items) {
        JsonFields::requireObject(entry, "clipboard history index entry");
        const auto timestamp = entry.find("timestamp");
        if (timestamp == entry.end() || !timestamp->is_number())
            throw JsonDecodeError("clipboard history index entry has no numeric \"timestamp\"");
        entries.append({JsonFields::required<QUuid>(entry, "id"),
            ClipboardHistoryTime::fromReferenceSeconds(timestamp->get<double>())});
    }
    return entries;
}

} // namespace ClipboardHistoryStore
