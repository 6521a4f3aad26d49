#include "model/KeyboardShortcut.h"

#include "platform/fake/FakeKeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr quint64 Shift = ModifierFlags::Shift;
constexpr quint64 Control = ModifierFlags::Control;
constexpr quint64 Option = ModifierFlags::Option;
constexpr quint64 Command = ModifierFlags::Command;

// Virtual key codes by their position on the US keyboard.
constexpr quint16 keyA = 0;
constexpr quint16 keyZ = 6;
constexpr quint16 keyQ = 12;
constexpr quint16 keyY = 16;
constexpr quint16 keyT = 17;
constexpr quint16 keyMinus = 27;

CharacterForKeyCode providerOf(std::shared_ptr<FakeKeyboardLayout> layout)
{
    return [layout](quint16 keyCode) { return layout->character(keyCode); };
}

CharacterForKeyCode usLayout()
{
    return providerOf(std::make_shared<FakeKeyboardLayout>());
}

CharacterForKeyCode germanLayout()
{
    auto layout = std::make_shared<FakeKeyboardLayout>();
    layout->setCharacter(keyY, QStringLiteral("z"));
    layout->setCharacter(keyZ, QStringLiteral("y"));
    layout->setCharacter(keyMinus, QStringLiteral("ß"));
    return providerOf(layout);
}

CharacterForKeyCode frenchLayout()
{
    auto layout = std::make_shared<FakeKeyboardLayout>();
    layout->setCharacter(keyA, QStringLiteral("q"));
    layout->setCharacter(keyQ, QStringLiteral("a"));
    return providerOf(layout);
}

struct FormsCase
{
    KeyboardShortcut shortcut;
    const char *glyphs;
    const char *spoken;
    std::optional<QKeyCombination> menuShortcut;
};

TEST(KeyboardShortcutForms, ShowModifiersInFixedOrderThenTheKey)
{
    const FormsCase cases[] = {
        {{"t", Command | Shift}, "⇧⌘T", "Shift Command T", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_T},
        {{"f5", Control | Option}, "⌃⌥F5", "Control Option F5", Qt::ControlModifier | Qt::AltModifier | Qt::Key_F5},
        {{"F12", Command | Control}, "⌃⌘F12", "Control Command F12", Qt::MetaModifier | Qt::ControlModifier | Qt::Key_F12},
        {{"enter", Command | Control}, "⌃⌘↩", "Control Command Return",
         Qt::MetaModifier | Qt::ControlModifier | Qt::Key_Return},
        {{"Space", Control | Option}, "⌃⌥Space", "Control Option Space",
         Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space},
        {{"esc", Command | Option}, "⌥⌘⎋", "Option Command Escape", Qt::MetaModifier | Qt::AltModifier | Qt::Key_Escape},
        {{"tab", Control | Shift}, "⌃⇧⇥", "Control Shift Tab", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab},
        {{"[", Command | Shift}, "⇧⌘[", "Shift Command [", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_BracketLeft},
        {{"!", Command | Shift}, "⇧⌘1", "Shift Command 1", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_1},
        // "f13" and other unknown names stand as stored, without a menu key
        {{"f13", Command}, "⌘F13", "Command F13", std::nullopt},
        {{"home", Command}, "⌘HOME", "Command HOME", std::nullopt},
    };
    for (const FormsCase &c : cases) {
        const std::string name = c.shortcut.key.toStdString();
        EXPECT_EQ(c.shortcut.displayString(usLayout()), QString::fromUtf8(c.glyphs)) << name;
        EXPECT_EQ(c.shortcut.accessibilityDescription(usLayout()), QString::fromUtf8(c.spoken)) << name;
        EXPECT_EQ(c.shortcut.menuShortcut(usLayout()), c.menuShortcut) << name;
    }
}

TEST(KeyboardShortcutForms, FollowTheLayoutOfTheKeysPosition)
{
    const KeyboardShortcut y{"y", Command | Shift};
    EXPECT_EQ(y.layoutKeyName(germanLayout()), QStringLiteral("z"));
    EXPECT_EQ(y.displayString(germanLayout()), QStringLiteral("⇧⌘Z"));
    EXPECT_EQ(y.accessibilityDescription(germanLayout()), QStringLiteral("Shift Command Z"));
    EXPECT_EQ(y.menuShortcut(germanLayout()), Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Z);

    // Upper-casing "ß" would make two characters, so it stays.
    const KeyboardShortcut minus{"-", Command | Control};
    EXPECT_EQ(minus.keyDisplayName(germanLayout()), QStringLiteral("ß"));
    EXPECT_EQ(minus.spokenKeyName(germanLayout()), QStringLiteral("ß"));

    // Named and function keys never change with the layout.
    EXPECT_EQ((KeyboardShortcut{"space", Command}.layoutKeyName(germanLayout())), QStringLiteral("space"));
    EXPECT_EQ((KeyboardShortcut{"F5", Command}.layoutKeyName(germanLayout())), QStringLiteral("f5"));
}

TEST(KeyboardShortcutForms, ShowTheStoredNameWhereTheLayoutGivesNothingShowable)
{
    const std::optional<QString> characters[] = {
        std::nullopt, QStringLiteral(" "), QStringLiteral("\u00A0"), QStringLiteral("\x01"), QStringLiteral("ab"),
    };
    for (const std::optional<QString> &character : characters) {
        auto layout = std::make_shared<FakeKeyboardLayout>();
        layout->setCharacter(keyT, character);
        EXPECT_EQ((KeyboardShortcut{"T", Command | Shift}.layoutKeyName(providerOf(layout))), QStringLiteral("t"));
    }
}

TEST(KeyboardShortcutForms, CurrentLayoutIsTheInstalledOne)
{
    EXPECT_EQ(KeyboardShortcut::currentLayoutCharacter(keyT), std::nullopt);
    auto german = std::make_shared<FakeKeyboardLayout>();
    german->setCharacter(keyY, QStringLiteral("z"));
    KeyboardLayout::setCurrent(german);
    EXPECT_EQ((KeyboardShortcut{"y", Command | Shift}.displayString(&KeyboardShortcut::currentLayoutCharacter)),
              QStringLiteral("⇧⌘Z"));
    KeyboardLayout::setCurrent(nullptr);
}

struct ValidationCase
{
    KeyboardShortcut shortcut;
    CharacterForKeyCode layout;
    std::optional<const char *> message;
};

TEST(KeyboardShortcutValidation, RefusesInOrderUnknownKeysWeakModifiersAndReservedCombinations)
{
    const char *unknownKey = "Verbatix can't use that key. Try a letter, number or function key.";
    const char *commandOrControl = "Include Command or Control. Option and Shift alone change the characters you type.";
    const char *twoModifiers
        = "Use at least two modifier keys, like ⌘⇧K or ⌃⌥Space, so it doesn't replace an app's own shortcut.";
    const ValidationCase cases[] = {
        {{"t", Command | Shift}, usLayout(), std::nullopt},
        {{"é", Command | Shift}, usLayout(), unknownKey},
        {{"f13", Command | Control}, usLayout(), unknownKey},
        {{"k", Option | Shift}, usLayout(), commandOrControl},
        {{"k", Command}, usLayout(), twoModifiers},
        {{"k", Command | 0x10000}, usLayout(), twoModifiers}, // Caps Lock is no modifier key
        {{"3", Command | Shift}, usLayout(), "⇧⌘3 is used by macOS for screenshots."},
        {{"6", Command | Shift}, usLayout(), "⇧⌘6 is used by macOS for Touch Bar screenshots."},
        {{"3", Command | Option | Shift}, usLayout(), std::nullopt},
        {{"escape", Command | Option}, usLayout(), "⌥⌘⎋ is used by macOS for Force Quit."},
        {{"esc", Command | Option}, usLayout(), std::nullopt},
        {{"space", Command | Control}, usLayout(), "⌃⌘Space is used by macOS for the emoji picker."},
        {{"Tab", Command | Shift}, usLayout(), "⇧⌘⇥ is used by macOS for switching apps."},
        {{"d", Command | Option}, usLayout(), "⌥⌘D is used by macOS for showing and hiding the Dock."},
        {{"q", Command | Control}, usLayout(), "⌃⌘Q is used by macOS for locking the screen."},
        {{"q", Command | Shift}, usLayout(), "⇧⌘Q is used by macOS for logging out."},
        {{"f", Command | Control | 0x800000}, usLayout(), "⌃⌘F is used by macOS for full screen."},
        // reserved by the letter typed, wherever the layout puts it
        {{"a", Command | Control}, frenchLayout(), "⌃⌘Q is used by macOS for locking the screen."},
        {{"q", Command | Control}, frenchLayout(), std::nullopt},
        // reserved by position, whatever the layout types there
        {{"d", Command | Option}, germanLayout(), "⌥⌘D is used by macOS for showing and hiding the Dock."},
    };
    for (const ValidationCase &c : cases) {
        const std::optional<QString> expected
            = c.message ? std::optional(QString::fromUtf8(*c.message)) : std::nullopt;
        EXPECT_EQ(c.shortcut.validationMessage(c.layout), expected)
            << c.shortcut.key.toStdString() << " " << c.shortcut.modifiers;
    }
}

TEST(KeyboardShortcut, FromKeyEventKeepsOnlyNamedKeysAndTheFourModifiers)
{
    const quint64 capsLockAndFunction = 0x10000 | 0x800000;
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(keyT, Command | Shift | capsLockAndFunction),
              (KeyboardShortcut{"t", Command | Shift}));
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(36, Control | Option), (KeyboardShortcut{"return", Control | Option}));
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(96, Command), (KeyboardShortcut{"f5", Command}));
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(105, Command | Shift), std::nullopt); // F13
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(123, Command | Shift), std::nullopt); // left arrow
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(51, Command | Shift), std::nullopt);  // Delete
}

TEST(KeyboardShortcut, DefaultIsCommandShiftT)
{
    const KeyboardShortcut shortcut;
    EXPECT_EQ(shortcut.key, QStringLiteral("t"));
    EXPECT_EQ(shortcut.modifiers, 1179648u);
    EXPECT_EQ(shortcut.displayString(usLayout()), QStringLiteral("⇧⌘T"));
}

} // namespace
