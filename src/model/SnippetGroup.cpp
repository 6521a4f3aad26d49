#include "model/SnippetGroup.h"

#include "model/StrictJson.h"

QHash<QUuid, const SnippetGroup *> groupLookup(const QList<SnippetGroup> &groups)
{
    QHash<QUuid, const SnippetGroup *> lookup;
    lookup.reserve(groups.size());
    for (const SnippetGroup &group : groups) {
        if (!lookup.contains(group.id))
            lookup.insert(group.id, &group);
    }
    return lookup;
}

void to_json(Json &json, const SnippetGroup &group)
{
    json = Json{
        {"id", group.id},
        {"name", group.name},
        {"isEnabled", group.isEnabled},
        {"sortOrder", group.sortOrder},
        {"createdAt", group.createdAt},
        {"modifiedAt", group.modifiedAt},
    };
    JsonFields::putOptional(json, "parentId", group.parentId);
    JsonFields::putOptional(json, "defaultCaseSensitivity", group.defaultCaseSensitivity);
    JsonFields::putOptional(json, "defaultTriggerMode", group.defaultTriggerMode);
}

void from_json(const Json &json, SnippetGroup &group)
{
    JsonFields::requireObject(json, "group");
    group.id = StrictJson::required<QUuid>(json, "id");
    group.name = StrictJson::required<QString>(json, "name");
    group.parentId = StrictJson::optional<QUuid>(json, "parentId");
    group.isEnabled = StrictJson::required<bool>(json, "isEnabled");
    group.sortOrder = StrictJson::required<qint64>(json, "sortOrder");
    group.createdAt = StrictJson::required<QDateTime>(json, "createdAt");
    group.modifiedAt = StrictJson::required<QDateTime>(json, "modifiedAt");
    group.defaultCaseSensitivity = StrictJson::optional<CaseSensitivity>(json, "defaultCaseSensitivity");
    group.defaultTriggerMode = StrictJson::optional<TriggerMode>(json, "defaultTriggerMode");
}
