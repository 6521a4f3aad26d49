#include "model/KeyboardShortcut.h"

#include "model/StrictJson.h"

void to_json(Json &json, const KeyboardShortcut &shortcut)
{
    json = Json{{"key", shortcut.key}, {"modifiers", shortcut.modifiers}};
}

void from_json(const Json &json, KeyboardShortcut &shortcut)
{
    JsonFields::requireObject(json, "shortcut");
    shortcut.key = StrictJson::required<QString>(json, "key");
    shortcut.modifiers = StrictJson::required<quint64>(json, "modifiers");
}
