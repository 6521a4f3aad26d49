#include "model/ImportSource.h"

#include "model/StrictJson.h"

void to_json(Json &json, const ImportSource &source)
{
    json = Json{{"type", source.type}, {"fileName", source.fileName}, {"importedAt", source.importedAt}};
}

void from_json(const Json &json, ImportSource &source)
{
    JsonFields::requireObject(json, "importSource");
    source.type = StrictJson::required<ImportSourceType>(json, "type");
    source.fileName = StrictJson::required<QString>(json, "fileName");
    source.importedAt = StrictJson::required<QDateTime>(json, "importedAt");
}
