#pragma once

#include "base/Json.h"
#include "model/ModifierFlags.h"

#include <QHashFunctions>
#include <QString>

// The stored system-wide Quick Search shortcut: a key named by its position
// on the US (ANSI) keyboard ("t", "5", "[", "space", "f5", …) and modifier
// bits of ModifierFlags, of which only the four in Meaningful count.
struct KeyboardShortcut
{
    QString key = QStringLiteral("t");
    quint64 modifiers = ModifierFlags::Command | ModifierFlags::Shift;

    bool operator==(const KeyboardShortcut &) const = default;
};

inline size_t qHash(const KeyboardShortcut &shortcut, size_t seed = 0)
{
    return qHashMulti(seed, shortcut.key, shortcut.modifiers);
}

// Both "key" and "modifiers" are required.
void to_json(Json &json, const KeyboardShortcut &shortcut);
void from_json(const Json &json, KeyboardShortcut &shortcut);
