#include "sync/SyncRecordMapping.h"

#include "sync/SyncLogging.h"

#include "base/Json.h"
#include "model/ModifierFlags.h"
#include "platform/CloudRecordCodec.h"

namespace SyncRecordMapping {

namespace {

template <typename T> std::optional<CloudValue> optionalValue(const std::optional<T> &value)
{
    if (!value)
        return std::nullopt;
    return CloudValue(*value);
}

std::optional<CloudValue> optionalUuid(const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    return CloudValue(JsonText::uuidText(*id));
}

template <RawEnum E> std::optional<CloudValue> optionalRaw(const std::optional<E> &value)
{
    if (!value)
        return std::nullopt;
    return CloudValue(rawValue(*value));
}

// Compact JSON text into a bytes field; a value that cannot be written
// removes the field and the encoding goes on.
void setJson(CloudRecord &record, const QString &key, const Json &value)
{
    try {
        record.set(key, QByteArray::fromStdString(value.dump()));
    } catch (const Json::exception &error) {
        qCCritical(lcSync).noquote()
            << QStringLiteral("[Sync] setJSON encode failed for key %1: %2").arg(key, QString::fromUtf8(error.what()));
        record.set(key, std::nullopt);
    }
}

QString stringOr(const CloudRecord &record, const QString &key, const QString &fallback)
{
    const QString *value = record.get<QString>(key);
    return value ? *value : fallback;
}

std::optional<QUuid> uuidField(const CloudRecord &record, const QString &key)
{
    const QString *text = record.get<QString>(key);
    if (!text)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

// Any spelling of a UUID, in either case, names the record.
std::optional<QUuid> recordId(const CloudRecord &record)
{
    const QUuid id = QUuid::fromString(record.recordName);
    if (id.isNull() || record.recordName.size() != 36)
        return std::nullopt;
    return id;
}

template <RawEnum E> std::optional<E> rawField(const CloudRecord &record, const QString &key)
{
    const QString *text = record.get<QString>(key);
    return text ? fromRawValue<E>(*text) : std::nullopt;
}

QDateTime dateOr(const CloudRecord &record, const QString &key, const QDateTime &fallback)
{
    const QDateTime *value = record.get<QDateTime>(key);
    return value ? *value : fallback;
}

std::optional<QDateTime> optionalDate(const CloudRecord &record, const QString &key)
{
    const QDateTime *value = record.get<QDateTime>(key);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<Json> parsedJson(const CloudRecord &record, const QString &key)
{
    const QByteArray *bytes = record.get<QByteArray>(key);
    if (!bytes)
        return std::nullopt;
    try {
        return JsonText::parse(*bytes);
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

ContentType resolvedContentType(const CloudRecord &record)
{
    const std::optional<ContentType> v2 = rawField<ContentType>(record, QStringLiteral("contentTypeV2"));
    const QString *legacy = record.get<QString>(QStringLiteral("contentType"));
    if (v2 && legacy && *legacy == legacyContentType(*v2))
        return *v2;
    if (legacy) {
        if (const std::optional<ContentType> type = fromRawValue<ContentType>(*legacy))
            return *type;
    }
    return ContentType::PlainText;
}

// Key codes beyond 16 bits and negative modifier words cannot be a hotkey;
// they read as none, like every other malformed value.
std::optional<SnippetHotkey> decodedHotkey(const CloudRecord &record)
{
    const std::optional<Json> json = parsedJson(record, QStringLiteral("hotkeyData"));
    if (!json || !json->is_object())
        return std::nullopt;
    const auto keyCode = json->find("keyCode");
    const auto modifiers = json->find("modifiers");
    if (keyCode == json->end() || modifiers == json->end() || !keyCode->is_number_integer()
        || !modifiers->is_number_integer())
        return std::nullopt;
    if (keyCode->is_number_unsigned() ? keyCode->get<quint64>() > 0xFFFF
                                      : (keyCode->get<qint64>() < 0 || keyCode->get<qint64>() > 0xFFFF))
        return std::nullopt;
    if (!modifiers->is_number_unsigned() && modifiers->get<qint64>() < 0)
        return std::nullopt;
    const quint64 modifierBits = modifiers->get<quint64>();
    if (!(modifierBits & ModifierFlags::CommandControlOption))
        return std::nullopt;
    return SnippetHotkey {quint16(keyCode->get<quint64>()), modifierBits};
}

QList<AppIdentifier> decodedFilteredApps(const CloudRecord &record)
{
    const std::optional<Json> json = parsedJson(record, QStringLiteral("filteredAppsData"));
    if (!json || !json->is_array())
        return {};
    QList<AppIdentifier> apps;
    for (const Json &entry : *json) {
        if (!entry.is_object())
            return {};
        for (const auto &[key, value] : entry.items()) {
            if (!value.is_string())
                return {};
        }
        const auto bundleId = entry.find("bundleId");
        const auto name = entry.find("name");
        if (bundleId != entry.end() && name != entry.end())
            apps.append(AppIdentifier {QString::fromStdString(bundleId->get<std::string>()),
                QString::fromStdString(name->get<std::string>()), std::nullopt});
    }
    return apps;
}

} // namespace

QString legacyContentType(ContentType type)
{
    if (type == ContentType::Markdown || type == ContentType::Code)
        return rawValue(ContentType::PlainText);
    return rawValue(type);
}

void encodeSnippet(const Snippet &snippet, CloudRecord &record, const std::optional<QString> &imageAssetPath,
    const std::function<bool()> &imageFileExists)
{
    record.set(QStringLiteral("abbreviation"), snippet.abbreviation);
    record.set(QStringLiteral("label"), snippet.label);
    record.set(QStringLiteral("content"), snippet.content);
    record.set(QStringLiteral("contentType"), legacyContentType(snippet.contentType));
    record.set(QStringLiteral("contentTypeV2"), rawValue(snippet.contentType));
    record.set(QStringLiteral("codeLanguage"), optionalValue(snippet.codeLanguage));
    record.set(QStringLiteral("groupId"), optionalUuid(snippet.groupId));
    record.set(QStringLiteral("tags"), snippet.tags);
    record.set(QStringLiteral("isEnabled"), snippet.isEnabled);
    record.set(QStringLiteral("caseSensitivity"), rawValue(snippet.caseSensitivity));
    record.set(QStringLiteral("triggerMode"), optionalRaw(snippet.triggerMode));
    record.set(QStringLiteral("createdAt"), snippet.createdAt);
    record.set(QStringLiteral("modifiedAt"), snippet.modifiedAt);
    record.set(QStringLiteral("useCount"), snippet.useCount);
    record.set(QStringLiteral("lastUsedAt"), optionalValue(snippet.lastUsedAt));
    record.set(QStringLiteral("deletedAt"), optionalValue(snippet.deletedAt));
    record.set(QStringLiteral("richTextData"), optionalValue(snippet.richTextData));
    if (snippet.hotkey) {
        setJson(record, QStringLiteral("hotkeyData"),
            Json {{"keyCode", snippet.hotkey->keyCode}, {"modifiers", qint64(snippet.hotkey->modifiers)}});
    } else {
        record.set(QStringLiteral("hotkeyData"), std::nullopt);
    }
    record.set(QStringLiteral("matchType"), rawValue(snippet.matchType));
    record.set(QStringLiteral("appFilterMode"), rawValue(snippet.appFilterMode));
    Json apps = Json::array();
    for (const AppIdentifier &app : snippet.filteredApps)
        apps.push_back(Json {{"bundleId", app.bundleId.toStdString()}, {"name", app.name.toStdString()}});
    setJson(record, QStringLiteral("filteredAppsData"), apps);
    const bool withoutImage = !snippet.imageData && (snippet.contentType != ContentType::Image || !imageFileExists());
    if (withoutImage || !imageAssetPath)
        record.set(imageAssetField, std::nullopt);
    else
        record.set(imageAssetField, CloudAsset {*imageAssetPath, nullptr});
    record.set(QStringLiteral("imageFileName"), optionalValue(snippet.imageFileName));
    record.set(losingEditField, std::nullopt);
}

void setLosingEdit(CloudRecord &record, const Snippet &losing)
{
    CloudRecord edit {snippetRecordType, record.recordName, record.zoneName, {}, {}};
    Snippet withoutImage = losing;
    withoutImage.imageData.reset();
    encodeSnippet(withoutImage, edit, std::nullopt, [] { return false; });
    // Without an asset, nothing can keep the fields from being encoded.
    record.set(losingEditField, CloudRecordCodec::encode(edit.fields).value_or(QByteArray()));
}

std::optional<Snippet> losingEdit(const CloudRecord &record, const QDateTime &now)
{
    const QByteArray *bytes = record.get<QByteArray>(losingEditField);
    if (!bytes)
        return std::nullopt;
    // Assets are not read from it: it never carries one.
    const std::optional<CloudRecord::Fields> fields
        = CloudRecordCodec::decode(*bytes, [](const QByteArray &) { return CloudAsset {}; });
    if (!fields)
        return std::nullopt;
    return decodeSnippet(
        CloudRecord {snippetRecordType, record.recordName, record.zoneName, {}, *fields}, std::nullopt, now);
}

void encodeGroup(const SnippetGroup &group, CloudRecord &record)
{
    record.set(QStringLiteral("name"), group.name);
    record.set(QStringLiteral("parentId"), optionalUuid(group.parentId));
    record.set(QStringLiteral("isEnabled"), group.isEnabled);
    record.set(QStringLiteral("sortOrder"), group.sortOrder);
    record.set(QStringLiteral("createdAt"), group.createdAt);
    record.set(QStringLiteral("modifiedAt"), group.modifiedAt);
    record.set(QStringLiteral("defaultTriggerMode"), optionalRaw(group.defaultTriggerMode));
    record.set(QStringLiteral("defaultCaseSensitivity"), optionalRaw(group.defaultCaseSensitivity));
}

std::optional<Snippet> decodeSnippet(
    const CloudRecord &record, const std::optional<QByteArray> &imageData, const QDateTime &now)
{
    const QString *abbreviation = record.get<QString>(QStringLiteral("abbreviation"));
    const QString *label = record.get<QString>(QStringLiteral("label"));
    const QString *content = record.get<QString>(QStringLiteral("content"));
    const std::optional<QUuid> id = recordId(record);
    if (!abbreviation || !label || !content || !id)
        return std::nullopt;
    Snippet snippet;
    snippet.id = *id;
    snippet.abbreviation = *abbreviation;
    snippet.label = *label;
    snippet.content = *content;
    snippet.contentType = resolvedContentType(record);
    const QByteArray *richText = record.get<QByteArray>(QStringLiteral("richTextData"));
    snippet.richTextData = richText ? std::optional(*richText) : std::nullopt;
    snippet.groupId = uuidField(record, QStringLiteral("groupId"));
    const QStringList *tags = record.get<QStringList>(QStringLiteral("tags"));
    snippet.tags = tags ? *tags : QStringList();
    const bool *enabled = record.get<bool>(QStringLiteral("isEnabled"));
    snippet.isEnabled = enabled ? *enabled : true;
    snippet.caseSensitivity
        = rawField<CaseSensitivity>(record, QStringLiteral("caseSensitivity")).value_or(CaseSensitivity::Auto);
    snippet.triggerMode = rawField<TriggerMode>(record, QStringLiteral("triggerMode"));
    snippet.hotkey = decodedHotkey(record);
    snippet.createdAt = dateOr(record, QStringLiteral("createdAt"), now);
    snippet.modifiedAt = dateOr(record, QStringLiteral("modifiedAt"), now);
    const qint64 *useCount = record.get<qint64>(QStringLiteral("useCount"));
    snippet.useCount = useCount ? *useCount : 0;
    snippet.lastUsedAt = optionalDate(record, QStringLiteral("lastUsedAt"));
    snippet.matchType = stringOr(record, QStringLiteral("matchType"), {}) == rawValue(AbbreviationMatchType::Regex)
        ? AbbreviationMatchType::Regex
        : AbbreviationMatchType::Exact;
    snippet.appFilterMode
        = rawField<AppFilterMode>(record, QStringLiteral("appFilterMode")).value_or(AppFilterMode::All);
    snippet.filteredApps = decodedFilteredApps(record);
    snippet.imageData = imageData;
    const QString *imageFileName = record.get<QString>(QStringLiteral("imageFileName"));
    snippet.imageFileName = imageFileName ? std::optional(*imageFileName) : std::nullopt;
    const QString *codeLanguage = record.get<QString>(QStringLiteral("codeLanguage"));
    snippet.codeLanguage = codeLanguage ? std::optional(*codeLanguage) : std::nullopt;
    snippet.deletedAt = optionalDate(record, QStringLiteral("deletedAt"));
    return snippet;
}

std::optional<SnippetGroup> decodeGroup(const CloudRecord &record, const QDateTime &now)
{
    const QString *name = record.get<QString>(QStringLiteral("name"));
    const std::optional<QUuid> id = recordId(record);
    if (!name || !id)
        return std::nullopt;
    SnippetGroup group;
    group.id = *id;
    group.name = *name;
    group.parentId = uuidField(record, QStringLiteral("parentId"));
    const bool *enabled = record.get<bool>(QStringLiteral("isEnabled"));
    group.isEnabled = enabled ? *enabled : true;
    const qint64 *sortOrder = record.get<qint64>(QStringLiteral("sortOrder"));
    group.sortOrder = sortOrder ? *sortOrder : 0;
    group.createdAt = dateOr(record, QStringLiteral("createdAt"), now);
    group.modifiedAt = dateOr(record, QStringLiteral("modifiedAt"), now);
    group.defaultTriggerMode = rawField<TriggerMode>(record, QStringLiteral("defaultTriggerMode"));
    group.defaultCaseSensitivity = rawField<CaseSensitivity>(record, QStringLiteral("defaultCaseSensitivity"));
    return group;
}

} // namespace SyncRecordMapping
