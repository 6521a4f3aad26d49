#include "model/AppIdentifier.h"

#include "model/StrictJson.h"

void to_json(Json &json, const AppIdentifier &app)
{
    json = Json{{"bundleId", app.bundleId}, {"name", app.name}};
    JsonFields::putOptional(json, "iconData", app.iconData);
}

void from_json(const Json &json, AppIdentifier &app)
{
    JsonFields::requireObject(json, "application");
    app.bundleId = StrictJson::required<QString>(json, "bundleId");
    app.name = StrictJson::required<QString>(json, "name");
    app.iconData = StrictJson::optional<QByteArray>(json, "iconData");
}
