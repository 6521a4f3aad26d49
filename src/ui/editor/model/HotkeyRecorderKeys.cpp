#include "ui/editor/model/HotkeyRecorderKeys.h"

#include "model/ModifierFlags.h"

HotkeyRecorderKeys::Decision HotkeyRecorderKeys::decide(const KeyEvent &event)
{
    // A modifier pressed on its own is the start of a chord, and a key
    // without a key code cannot be grabbed: neither is a shortcut.
    if (event.isModifierKey || event.keyCode == VirtualKeyCode::none)
        return {event, std::nullopt, false};
    const quint64 modifiers = quint64(event.modifiers.toInt());
    if ((modifiers & ModifierFlags::CommandControlOption) == 0) {
        if (event.keyCode == VirtualKeyCode::escape)
            return {std::nullopt, std::nullopt, true};
        return {event, std::nullopt, false};
    }
    return {std::nullopt, SnippetHotkey {event.keyCode, modifiers & ModifierFlags::Meaningful}, true};
}
