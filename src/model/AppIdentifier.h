#pragma once

#include "base/Json.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <optional>

// One application of a snippet's application filter. bundleId identifies it
// in lists (on Linux the desktop-entry id stands for the bundle id); equality
// and hashing use all three fields.
struct AppIdentifier
{
    QString bundleId;
    QString name;
    std::optional<QByteArray> iconData;

    bool operator==(const AppIdentifier &) const = default;
};

inline size_t qHash(const AppIdentifier &app, size_t seed = 0)
{
    return qHashMulti(seed, app.bundleId, app.name, app.iconData.value_or(QByteArray()), app.iconData.has_value());
}

// Strict: "bundleId" and "name" are required; "iconData" may be missing or null.
void to_json(Json &json, const AppIdentifier &app);
void from_json(const Json &json, AppIdentifier &app);
