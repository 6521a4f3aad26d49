#pragma once

#include <QString>
#include <QtGlobal>

// Modifier bits of stored shortcuts. They keep the values of the key-event
// flag word the library files were first written with, so files stay
// readable everywhere; the platform layer maps them to Super/Ctrl/Alt/Shift.
namespace ModifierFlags {

constexpr quint64 Shift = 0x20000;
constexpr quint64 Control = 0x40000;
constexpr quint64 Option = 0x80000;
constexpr quint64 Command = 0x100000;

// The four bits that carry meaning; Caps Lock, keypad and function bits are not among them.
constexpr quint64 Meaningful = Shift | Control | Option | Command;
// A global shortcut needs one of these, or it would steal ordinary typing.
constexpr quint64 CommandControlOption = Control | Option | Command;

// The glyphs of the set bits, always in the order ⌃ ⌥ ⇧ ⌘.
QString glyphs(quint64 modifiers);

} // namespace ModifierFlags
