#pragma once

#include "base/Json.h"
#include "model/AppSettings.h"
#include "storage/SalvagedRecords.h"

#include <QByteArray>

#include <optional>
#include <string>

// "settings.json" as the settings store reads it: setting by setting, so
// that a value of the wrong type (or a case this version does not know)
// resets only that setting, and the keys this version does not know are
// kept for the next save instead of being dropped.
struct ReadSettings
{
    AppSettings settings;
    // Keys this version does not know, with their values as read.
    Json unknownKeys = Json::object();
    // Settings present in the file and read.
    qsizetype readCount = 0;
    // Settings that did not read and took their default; the file is then
    // set aside whole, as the only place that still holds them.
    qsizetype unreadCount = 0;
    // What was wrong first, for the log.
    std::string firstBreak;

    // None when every setting read.
    std::optional<SalvagedRecords> salvaged() const;
};

namespace SettingsFile {

// Throws JsonDecodeError when the bytes are no JSON object.
ReadSettings read(const QByteArray &bytes);
// The settings' JSON form, with `unknownKeys` beside the settings' own.
QByteArray encode(const AppSettings &settings, const Json &unknownKeys);

} // namespace SettingsFile
