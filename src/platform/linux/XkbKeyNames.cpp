#include "platform/linux/XkbKeyNames.h"

#include <array>

namespace {

struct KeyName
{
    quint16 virtualKeyCode;
    const char *xkbName;
};

// Virtual key codes are positions on the US (ANSI) keyboard; on a PC keyboard
// Command sits on the Super key, Option on Alt, Help on Insert and the
// keypad's Clear on Num Lock.
constexpr std::array keyNames {
    // letters
    KeyName {0, "AC01"},
    KeyName {1, "AC02"},
    KeyName {2, "AC03"},
    KeyName {3, "AC04"},
    KeyName {4, "AC06"},
    KeyName {5, "AC05"},
    KeyName {6, "AB01"},
    KeyName {7, "AB02"},
    KeyName {8, "AB03"},
    KeyName {9, "AB04"},
    KeyName {11, "AB05"},
    KeyName {12, "AD01"},
    KeyName {13, "AD02"},
    KeyName {14, "AD03"},
    KeyName {15, "AD04"},
    KeyName {16, "AD06"},
    KeyName {17, "AD05"},
    KeyName {31, "AD09"},
    KeyName {32, "AD07"},
    KeyName {34, "AD08"},
    KeyName {35, "AD10"},
    KeyName {37, "AC09"},
    KeyName {38, "AC07"},
    KeyName {40, "AC08"},
    KeyName {45, "AB06"},
    KeyName {46, "AB07"},
    // digits
    KeyName {18, "AE01"},
    KeyName {19, "AE02"},
    KeyName {20, "AE03"},
    KeyName {21, "AE04"},
    KeyName {22, "AE06"},
    KeyName {23, "AE05"},
    KeyName {25, "AE09"},
    KeyName {26, "AE07"},
    KeyName {28, "AE08"},
    KeyName {29, "AE10"},
    // punctuation; 10 is the extra key of ISO keyboards, 93 and 94 the Yen and Ro keys of JIS keyboards
    KeyName {10, "LSGT"},
    KeyName {24, "AE12"},
    KeyName {27, "AE11"},
    KeyName {30, "AD12"},
    KeyName {33, "AD11"},
    KeyName {39, "AC11"},
    KeyName {41, "AC10"},
    KeyName {42, "BKSL"},
    KeyName {43, "AB08"},
    KeyName {44, "AB10"},
    KeyName {47, "AB09"},
    KeyName {50, "TLDE"},
    KeyName {93, "AE13"},
    KeyName {94, "AB11"},
    // editing and navigation
    KeyName {36, "RTRN"},
    KeyName {48, "TAB"},
    KeyName {49, "SPCE"},
    KeyName {51, "BKSP"},
    KeyName {53, "ESC"},
    KeyName {110, "COMP"},
    KeyName {114, "INS"},
    KeyName {115, "HOME"},
    KeyName {116, "PGUP"},
    KeyName {117, "DELE"},
    KeyName {119, "END"},
    KeyName {121, "PGDN"},
    KeyName {123, "LEFT"},
    KeyName {124, "RGHT"},
    KeyName {125, "DOWN"},
    KeyName {126, "UP"},
    // modifiers
    KeyName {54, "RWIN"},
    KeyName {55, "LWIN"},
    KeyName {56, "LFSH"},
    KeyName {57, "CAPS"},
    KeyName {58, "LALT"},
    KeyName {59, "LCTL"},
    KeyName {60, "RTSH"},
    KeyName {61, "RALT"},
    KeyName {62, "RCTL"},
    // keypad
    KeyName {65, "KPDL"},
    KeyName {67, "KPMU"},
    KeyName {69, "KPAD"},
    KeyName {71, "NMLK"},
    KeyName {75, "KPDV"},
    KeyName {76, "KPEN"},
    KeyName {78, "KPSU"},
    KeyName {81, "KPEQ"},
    KeyName {82, "KP0"},
    KeyName {83, "KP1"},
    KeyName {84, "KP2"},
    KeyName {85, "KP3"},
    KeyName {86, "KP4"},
    KeyName {87, "KP5"},
    KeyName {88, "KP6"},
    KeyName {89, "KP7"},
    KeyName {91, "KP8"},
    KeyName {92, "KP9"},
    // function keys
    KeyName {122, "FK01"},
    KeyName {120, "FK02"},
    KeyName {99, "FK03"},
    KeyName {118, "FK04"},
    KeyName {96, "FK05"},
    KeyName {97, "FK06"},
    KeyName {98, "FK07"},
    KeyName {100, "FK08"},
    KeyName {101, "FK09"},
    KeyName {109, "FK10"},
    KeyName {103, "FK11"},
    KeyName {111, "FK12"},
    KeyName {105, "FK13"},
    KeyName {107, "FK14"},
    KeyName {113, "FK15"},
    KeyName {106, "FK16"},
    KeyName {64, "FK17"},
    KeyName {79, "FK18"},
    KeyName {80, "FK19"},
    KeyName {90, "FK20"},
    // media
    KeyName {72, "VOL+"},
    KeyName {73, "VOL-"},
    KeyName {74, "MUTE"},
};

} // namespace

namespace XkbKeyNames {

const char *forVirtualKeyCode(quint16 virtualKeyCode)
{
    for (const KeyName &key : keyNames) {
        if (key.virtualKeyCode == virtualKeyCode)
            return key.xkbName;
    }
    return nullptr;
}

std::optional<quint16> virtualKeyCodeFor(std::string_view xkbName)
{
    for (const KeyName &key : keyNames) {
        if (key.xkbName == xkbName)
            return key.virtualKeyCode;
    }
    return std::nullopt;
}

} // namespace XkbKeyNames
