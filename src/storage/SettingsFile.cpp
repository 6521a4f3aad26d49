#include "storage/SettingsFile.h"

#include <exception>

std::optional<SalvagedRecords> ReadSettings::salvaged() const
{
    if (unreadCount == 0)
        return std::nullopt;
    return SalvagedRecords {readCount, unreadCount, false};
}

namespace SettingsFile {

ReadSettings read(const QByteArray &bytes)
{
    const Json file = JsonText::parse(bytes);
    if (!file.is_object())
        throw JsonDecodeError("expected an object, found " + JsonText::typeName(file));
    const Json known = Json(AppSettings());
    ReadSettings read;
    Json readable = Json::object();
    for (const auto &[key, value] : file.items()) {
        if (!known.contains(key)) {
            read.unknownKeys[key] = value;
            continue;
        }
        // Each setting is tried on its own, so that its fault is its own.
        try {
            (void)Json::object({{key, value}}).get<AppSettings>();
        } catch (const std::exception &error) {
            ++read.unreadCount;
            if (read.firstBreak.empty())
                read.firstBreak = error.what();
            continue;
        }
        readable[key] = value;
        if (!value.is_null())
            ++read.readCount;
    }
    read.settings = readable.get<AppSettings>();
    return read;
}

QByteArray encode(const AppSettings &settings, const Json &unknownKeys)
{
    Json file = Json(settings);
    for (const auto &[key, value] : unknownKeys.items())
        file.emplace(key, value);
    return JsonText::pretty(file);
}

} // namespace SettingsFile
