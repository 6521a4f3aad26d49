#include "ui/editor/model/HotkeyRecorderKeys.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

constexpr quint16 keyA = 0;
constexpr quint16 keyK = 40;

KeyEvent key(quint16 keyCode, KeyModifiers modifiers, bool isModifierKey = false)
{
    KeyEvent event;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    event.isModifierKey = isModifierKey;
    return event;
}

struct KeyCase
{
    const char *name;
    KeyEvent event;
    bool passesOn;
    std::optional<SnippetHotkey> recorded;
    bool endsRecording;
};

class RecorderKeys : public ::testing::TestWithParam<KeyCase>
{ };

TEST_P(RecorderKeys, DecideWhatAPressDoes)
{
    const KeyCase &c = GetParam();
    const HotkeyRecorderKeys::Decision decision = HotkeyRecorderKeys::decide(c.event);
    EXPECT_EQ(decision.passOn.has_value(), c.passesOn);
    EXPECT_EQ(decision.recorded, c.recorded);
    EXPECT_EQ(decision.endsRecording, c.endsRecording);
}

INSTANTIATE_TEST_SUITE_P(Presses, RecorderKeys,
    ::testing::Values(KeyCase {"ShiftedLetterPassesOn", key(keyA, KeyModifier::Shift), true, std::nullopt, false},
        KeyCase {"EscapeEndsUnchanged", key(VirtualKeyCode::escape, {}), false, std::nullopt, true},
        KeyCase {"SuperEscapeIsRecorded", key(VirtualKeyCode::escape, KeyModifier::Command), false,
            SnippetHotkey {53, 0x100000}, true},
        KeyCase {"CapsLockIsDropped", key(keyK, KeyModifier::Command | KeyModifier::CapsLock), false,
            SnippetHotkey {keyK, 0x100000}, true},
        KeyCase {"CtrlAltShiftKeepsAllThree",
            key(keyK, KeyModifier::Control | KeyModifier::Option | KeyModifier::Shift), false,
            SnippetHotkey {keyK, 0x40000 | 0x80000 | 0x20000}, true},
        KeyCase {"ModifierAloneWaitsForTheKey", key(55, KeyModifier::Command, true), true, std::nullopt, false},
        KeyCase {"KeyWithoutCodePassesOn", key(VirtualKeyCode::none, KeyModifier::Control), true, std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
