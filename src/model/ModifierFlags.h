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

// The names of the set bits as a Linux keyboard labels them, always in the
// order Super, Ctrl, Alt, Shift: "Super+Shift+" for Command and Shift. Empty
// without modifiers.
QString displayPrefix(quint64 modifiers);

// The same keys as a screen reader should say them, each followed by a space:
// "Super Shift " for Command and Shift.
QString spokenPrefix(quint64 modifiers);

} // namespace ModifierFlags
