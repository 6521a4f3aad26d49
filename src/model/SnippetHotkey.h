#pragma once

#include "base/Json.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// A snippet's own global keyboard shortcut: a virtual key code of the US
// (ANSI) keyboard and the modifier bits of ModifierFlags (other bits are
// kept as read).
struct SnippetHotkey
{
    quint16 keyCode = 0;
    quint64 modifiers = 0;

    // The shown form: modifier names then the key's name, such as "Super+Shift+T".
    // A key without a name shows only its modifier glyphs.
    QString displayString() const;

    // The display name of a key code ("T", "Return", "F16", "←"), or none.
    static std::optional<QString> keyName(quint16 keyCode);

    bool operator==(const SnippetHotkey &) const = default;
};

inline size_t qHash(const SnippetHotkey &hotkey, size_t seed = 0)
{
    return qHashMulti(seed, hotkey.keyCode, hotkey.modifiers);
}

// Strict: both keys are required; a key code outside 0…65535 or a negative
// modifier word fails.
void to_json(Json &json, const SnippetHotkey &hotkey);
void from_json(const Json &json, SnippetHotkey &hotkey);
