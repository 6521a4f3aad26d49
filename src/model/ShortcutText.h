#pragma once

#include <QString>
#include <QtGlobal>

// A shortcut as Linux desktops write it: the modifiers by their keys' names
// in the order Super, Ctrl, Alt, Shift, then the key, joined by "+"
// ("Super+Shift+T", "Ctrl+Alt+Space", "Super+F5"). Command is the Super key,
// Control Ctrl and Option Alt.
namespace ShortcutText {

QString of(quint16 keyCode, quint64 modifiers);

} // namespace ShortcutText
