#include "model/SnippetVersion.h"

#include "model/StrictJson.h"

namespace {

template<typename Field, typename T>
void takeIfPresent(Field &target, const std::optional<T> &value)
{
    if (value)
        target = *value;
}

} // namespace

SnippetVersion SnippetVersion::make(const Snippet &snippet, const std::optional<QString> &changeDescription,
                                    const QDateTime &now)
{
    SnippetVersion version;
    version.id = QUuid::createUuid();
    version.snippetId = snippet.id;
    version.abbreviation = snippet.abbreviation;
    version.label = snippet.label;
    version.content = snippet.content;
    version.contentType = snippet.contentType;
    version.richTextData = snippet.richTextData;
    version.imageData = snippet.imageData;
    version.savedAt = now;
    version.changeDescription = changeDescription;
    version.matchType = snippet.matchType;
    version.caseSensitivity = snippet.caseSensitivity;
    version.triggerMode = snippet.triggerMode;
    version.hotkey = snippet.hotkey;
    version.tags = snippet.tags;
    version.appFilterMode = snippet.appFilterMode;
    version.filteredApps = snippet.filteredApps;
    version.imageFileName = snippet.imageFileName;
    version.isEnabled = snippet.isEnabled;
    version.groupId = snippet.groupId;
    version.codeLanguage = snippet.codeLanguage;
    version.schemaVersion = CurrentSchemaVersion;
    return version;
}

void SnippetVersion::apply(Snippet &snippet, const QDateTime &now) const
{
    snippet.abbreviation = abbreviation;
    snippet.label = label;
    snippet.content = content;
    snippet.contentType = contentType;
    snippet.richTextData = richTextData;

    const qint64 level = schemaVersion.value_or(0);
    if (level >= 3)
        snippet.imageData = imageData;

    takeIfPresent(snippet.matchType, matchType);
    takeIfPresent(snippet.caseSensitivity, caseSensitivity);
    takeIfPresent(snippet.tags, tags);
    takeIfPresent(snippet.appFilterMode, appFilterMode);
    takeIfPresent(snippet.filteredApps, filteredApps);
    takeIfPresent(snippet.isEnabled, isEnabled);
    if (level >= 2) {
        // A full snapshot: an absent optional means the snippet had none.
        snippet.triggerMode = triggerMode;
        snippet.hotkey = hotkey;
        snippet.imageFileName = imageFileName;
        snippet.groupId = groupId;
        snippet.codeLanguage = codeLanguage;
    } else {
        // An older snapshot: an absent optional means it was not recorded.
        takeIfPresent(snippet.triggerMode, triggerMode);
        takeIfPresent(snippet.hotkey, hotkey);
        takeIfPresent(snippet.imageFileName, imageFileName);
        takeIfPresent(snippet.groupId, groupId);
        takeIfPresent(snippet.codeLanguage, codeLanguage);
    }
    snippet.modifiedAt = now;
}

QString SnippetVersion::changeSummary(const Snippet &snippet) const
{
    QStringList changed;
    if (abbreviation != snippet.abbreviation)
        changed << QStringLiteral("abbreviation");
    if (label != snippet.label)
        changed << QStringLiteral("label");
    if (content != snippet.content)
        changed << QStringLiteral("content");
    if (contentType != snippet.contentType)
        changed << QStringLiteral("content type");
    if (changed.isEmpty())
        return QStringLiteral("No changes");
    return QStringLiteral("Changed: ") + changed.join(QStringLiteral(", "));
}

void to_json(Json &json, const SnippetVersion &version)
{
    json = Json{
        {"id", version.id},
        {"snippetId", version.snippetId},
        {"abbreviation", version.abbreviation},
        {"label", version.label},
        {"content", version.content},
        {"contentType", version.contentType},
        {"savedAt", version.savedAt},
    };
    JsonFields::putOptional(json, "richTextData", version.richTextData);
    JsonFields::putOptional(json, "imageData", version.imageData);
    JsonFields::putOptional(json, "changeDescription", version.changeDescription);
    JsonFields::putOptional(json, "matchType", version.matchType);
    JsonFields::putOptional(json, "caseSensitivity", version.caseSensitivity);
    JsonFields::putOptional(json, "triggerMode", version.triggerMode);
    JsonFields::putOptional(json, "hotkey", version.hotkey);
    JsonFields::putOptional(json, "tags", version.tags);
    JsonFields::putOptional(json, "appFilterMode", version.appFilterMode);
    JsonFields::putOptional(json, "filteredApps", version.filteredApps);
    JsonFields::putOptional(json, "imageFileName", version.imageFileName);
    JsonFields::putOptional(json, "isEnabled", version.isEnabled);
    JsonFields::putOptional(json, "groupId", version.groupId);
    JsonFields::putOptional(json, "codeLanguage", version.codeLanguage);
    JsonFields::putOptional(json, "schemaVersion", version.schemaVersion);
}

void from_json(const Json &json, SnippetVersion &version)
{
    using namespace StrictJson;
    JsonFields::requireObject(json, "version");
    version.id = required<QUuid>(json, "id");
    version.snippetId = required<QUuid>(json, "snippetId");
    version.abbreviation = required<QString>(json, "abbreviation");
    version.label = required<QString>(json, "label");
    version.content = required<QString>(json, "content");
    version.contentType = required<ContentType>(json, "contentType");
    version.richTextData = optional<QByteArray>(json, "richTextData");
    version.imageData = optional<QByteArray>(json, "imageData");
    version.savedAt = required<QDateTime>(json, "savedAt");
    version.changeDescription = optional<QString>(json, "changeDescription");
    version.matchType = optional<AbbreviationMatchType>(json, "matchType");
    version.caseSensitivity = optional<CaseSensitivity>(json, "caseSensitivity");
    version.triggerMode = optional<TriggerMode>(json, "triggerMode");
    version.hotkey = optional<SnippetHotkey>(json, "hotkey");
    version.tags = optional<QStringList>(json, "tags");
    version.appFilterMode = optional<AppFilterMode>(json, "appFilterMode");
    version.filteredApps = optional<QList<AppIdentifier>>(json, "filteredApps");
    version.imageFileName = optional<QString>(json, "imageFileName");
    version.isEnabled = optional<bool>(json, "isEnabled");
    version.groupId = optional<QUuid>(json, "groupId");
    version.codeLanguage = optional<QString>(json, "codeLanguage");
    version.schemaVersion = optional<qint64>(json, "schemaVersion");
}
