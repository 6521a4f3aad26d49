#pragma once

#include "base/Json.h"
#include "model/ModifierFlags.h"

#include <QHashFunctions>
#include <QKeyCombination>
#include <QString>

#include <functional>
#include <optional>

// What a key types on some keyboard layout, by virtual key code; none when
// the layout gives nothing. The forms below take one so that they can be
// computed against the current layout (currentLayoutCharacter) or a fixed one.
using CharacterForKeyCode = std::function<std::optional<QString>(quint16 keyCode)>;

// The stored system-wide Quick Search shortcut: a key named by its position
// on the US (ANSI) keyboard ("t", "5", "[", "space", "f5", …) and modifier
// bits of ModifierFlags, of which only the four in Meaningful count.
// Everything shown is derived from the layout in use at that moment, so a
// shortcut recorded on one layout reads correctly on another. No operation
// fails: without a layout, or for an unknown key, the stored name stands in.
struct KeyboardShortcut
{
    QString key = QStringLiteral("t");
    quint64 modifiers = ModifierFlags::Command | ModifierFlags::Shift;

    // The shortcut of a recorded key press; none for a key without a name in
    // HotkeyKeyNames (arrows, Delete, F13, keypad keys). Only the four
    // meaningful modifier bits are kept (Caps Lock, keypad and function
    // bits are dropped).
    static std::optional<KeyboardShortcut> fromKeyEvent(quint16 keyCode, quint64 modifierFlags);

    // The character provider of the application's current layout
    // (KeyboardLayout::current()); none while no layout is installed.
    static std::optional<QString> currentLayoutCharacter(quint16 keyCode);

    // The key as the layout shows it, in lower case: on a German layout the
    // key "y" shows as "z". Named keys and "f1" to "f12" never change, and a
    // character that is whitespace or a control character is not shown.
    QString layoutKeyName(const CharacterForKeyCode &characterForKeyCode) const;

    // The shown form, such as "Super+Shift+T" or "Ctrl+Alt+Space", and its key part.
    QString displayString(const CharacterForKeyCode &characterForKeyCode) const;
    QString keyDisplayName(const CharacterForKeyCode &characterForKeyCode) const;

    // The spoken form, such as "Super Shift T", and its key part.
    QString accessibilityDescription(const CharacterForKeyCode &characterForKeyCode) const;
    QString spokenKeyName(const CharacterForKeyCode &characterForKeyCode) const;

    // The key of a menu item showing this shortcut; none when the layout key
    // name is not a single character.
    std::optional<Qt::Key> keyEquivalent(const CharacterForKeyCode &characterForKeyCode) const;
    // That key with the modifiers as they reach the X server: Command is
    // Meta (Super), Option is Alt. None when there is no key equivalent.
    std::optional<QKeyCombination> menuShortcut(const CharacterForKeyCode &characterForKeyCode) const;

    // Why a recorded shortcut cannot be used, or none when it can: an unknown
    // key, no Command or Control, fewer than two modifiers, or a combination
    // the system reserves.
    std::optional<QString> validationMessage(const CharacterForKeyCode &characterForKeyCode) const;

    bool operator==(const KeyboardShortcut &) const = default;
};

inline size_t qHash(const KeyboardShortcut &shortcut, size_t seed = 0)
{
    return qHashMulti(seed, shortcut.key, shortcut.modifiers);
}

// Both "key" and "modifiers" are required.
void to_json(Json &json, const KeyboardShortcut &shortcut);
void from_json(const Json &json, KeyboardShortcut &shortcut);
