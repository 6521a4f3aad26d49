#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The key names of stored shortcuts ("t", "5", "[", "space", "f5") and the
// virtual key codes of the keys they name on the US (ANSI) keyboard. The
// shortcut monitors, the shortcut recorder and KeyboardShortcut share this
// one table, so a name means the same key everywhere.
namespace HotkeyKeyNames {

// The virtual key code of the key a name stands for, or none. Case does not
// matter; a shifted US symbol stands for its key ("!" is the "1" key, "~" the
// "`" key); "enter" and "esc" are accepted for "return" and "escape". Names
// such as "home", "f13" or "" have no code.
std::optional<quint16> keyCode(QStringView keyName);

// The 63 names a shortcut may use, in this order: "a" to "z", "0" to "9",
// "-" "=" "[" "]" "\" ";" "'" "," "." "/" "`", "space", "return", "tab",
// "escape", "f1" to "f12".
const QStringList &supportedKeyNames();

// Code to name for every supported name; code 36 reads back as "return" and
// 53 as "escape".
const QHash<quint16, QString> &keyNamesByKeyCode();

} // namespace HotkeyKeyNames
