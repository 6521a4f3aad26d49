#pragma once

#include "model/RawEnum.h"

#include <QtGlobal>

// A key pressed between the pasted pieces of an expansion ({{key:...}}).
struct KeystrokeAction
{
    // Made from a {{key:...}} name by fromRawValue<SimulatedKey>: the match is
    // exact, so "esc" names no key.
    enum class SimulatedKey { Tab, Return, Enter, Escape, Space, Up, Down, Left, Right, Backspace, Delete };

    // Offset in characters into the expanded text: the key is pressed once
    // everything before it has been typed.
    qsizetype position = 0;
    SimulatedKey key = SimulatedKey::Tab;

    bool operator==(const KeystrokeAction &) const = default;
};

template <> struct RawEnumCases<KeystrokeAction::SimulatedKey>
{
    using Key = KeystrokeAction::SimulatedKey;
    static constexpr std::array cases {
        RawCase {Key::Tab, "tab"},
        RawCase {Key::Return, "return"},
        RawCase {Key::Enter, "enter"},
        RawCase {Key::Escape, "escape"},
        RawCase {Key::Space, "space"},
        RawCase {Key::Up, "up"},
        RawCase {Key::Down, "down"},
        RawCase {Key::Left, "left"},
        RawCase {Key::Right, "right"},
        RawCase {Key::Backspace, "backspace"},
        RawCase {Key::Delete, "delete"},
    };
};
