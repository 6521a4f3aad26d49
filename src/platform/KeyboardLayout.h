#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// The keyboard layout the user types with, as far as shortcuts need it: the
// character each key produces. Keys are named by the stored virtual key codes
// (KeyEvent.h), which stand for positions on the US (ANSI) keyboard, so a
// shortcut recorded on one layout reads correctly on another.
//
// Called on the main thread.
class KeyboardLayout
{
public:
    virtual ~KeyboardLayout() = default;

    // What the key types on the current ASCII-capable layout with no modifier
    // held, a dead key giving its own spacing character instead of waiting
    // for the next key. Control characters come back as they are (Return
    // gives "\r"); the caller decides whether to show them. No value when no
    // such layout is available, the key code has no key, or the key types
    // nothing (function and modifier keys).
    virtual std::optional<QString> character(quint16 virtualKeyCode) = 0;

    // The virtual key code of the key the back end calls `nativeKeyCode` (an
    // X11 key code), by the key's position; no value for a key with none.
    virtual std::optional<quint16> virtualKeyCode(quint32 nativeKeyCode) = 0;

    // The virtual key code of the key that types `character` unshifted on the
    // US (ANSI) layout: a–z, 0–9 and - = [ ] \ ; ' , . / `. No value for any
    // other character, upper-case letters included.
    static std::optional<quint16> usAnsiKeyCode(char32_t character);
    // The reverse: what that key types on the US layout, or no value.
    static std::optional<char32_t> usAnsiCharacter(quint16 virtualKeyCode);

    // The layout of the running application, installed once by main.cpp;
    // no value before that (texts then fall back to the stored key names).
    static std::shared_ptr<KeyboardLayout> current();
    static void setCurrent(std::shared_ptr<KeyboardLayout> layout);
};
