#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

// The XKB key name ("AC01", "TLDE", "RTRN") of the physical key at each
// stored virtual key code's position. Keys are matched by name rather than by
// X key code so that the mapping holds whatever key-code set the X server
// uses; xkb_keymap_key_by_name() turns a name into the keymap's key code.
namespace XkbKeyNames {

// Null for a virtual key code that names no key of a PC keyboard.
const char *forVirtualKeyCode(quint16 virtualKeyCode);
// The reverse: the virtual key code of the key with that XKB name, or none.
std::optional<quint16> virtualKeyCodeFor(std::string_view xkbName);

} // namespace XkbKeyNames
