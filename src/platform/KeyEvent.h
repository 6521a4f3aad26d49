#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

// One key press or release as every back end hands it over: plain values, no
// X11 or other platform types.
//
// The modifier bits and the key codes are those stored in snippet hotkeys and
// the global shortcut (the original design's virtual key codes and flag
// values), so the layers above compare them with stored records directly.
enum class KeyModifier : quint32 {
    CapsLock = 0x10000,
    Shift = 0x20000,
    Control = 0x40000,
    Option = 0x80000, // Alt
    Command = 0x100000, // Super
};
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifiers)

// Virtual key codes of the keys the layers above treat specially.
namespace VirtualKeyCode {
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 backspace = 51;
inline constexpr quint16 escape = 53;
inline constexpr quint16 keypadEnter = 76;
inline constexpr quint16 forwardDelete = 117;
inline constexpr quint16 arrowLeft = 123;
inline constexpr quint16 arrowRight = 124;
inline constexpr quint16 arrowDown = 125;
inline constexpr quint16 arrowUp = 126;
// A key without a virtual key code (media keys, keys of exotic keyboards).
inline constexpr quint16 none = 0xFFFF;
} // namespace VirtualKeyCode

struct KeyEvent
{
    enum class Type { KeyDown, KeyUp };

    Type type = Type::KeyDown;
    // Position of the key on the keyboard, independent of the layout.
    quint16 keyCode = VirtualKeyCode::none;
    // The back end's own code for the key (the X11 key code), for diagnostics.
    quint32 nativeKeyCode = 0;
    // Modifiers in effect for this key, not counting the key itself.
    KeyModifiers modifiers;
    // What the key types under the live layout, dead keys and compose
    // sequences resolved: empty for modifiers, dead keys, keys in the middle of
    // a compose sequence and keys that type nothing. Always empty on key-up.
    QString characters;
    // The key is itself a modifier (Shift, Control, AltGr, Caps Lock, Num
    // Lock, a group switch): it changes what later keys do and types nothing.
    bool isModifierKey = false;
    // A dead key or a key inside a compose sequence: its text, if any, comes
    // with a later key.
    bool isComposing = false;

    bool isKeyDown() const { return type == Type::KeyDown; }
};
