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
constexpr quint16 keyK = 40;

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

// Where QWERTY has K, Dvorak types "t"; where QWERTY has T, "y".
CharacterForKeyCode dvorakLayout()
{
    auto layout = std::make_shared<FakeKeyboardLayout>();
    layout->setCharacter(keyK, QStringLiteral("t"));
    layout->setCharacter(keyT, QStringLiteral("y"));
    return providerOf(layout);
}

struct FormsCase
{
    KeyboardShortcut shortcut;
    const char *shown;
    const char *spoken;
    std::optional<QKeyCombination> menuShortcut;
};

TEST(KeyboardShortcutForms, ShowModifiersInFixedOrderThenTheKey)
{
    const FormsCase cases[] = {
        {{"t", Command | Shift}, "Super+Shift+T", "Super Shift T", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_T},
        {{"f5", Control | Option}, "Ctrl+Alt+F5", "Control Alt F5", Qt::ControlModifier | Qt::AltModifier | Qt::Key_F5},
        {{"F12", Command | Control}, "Super+Ctrl+F12", "Super Control F12", Qt::MetaModifier | Qt::ControlModifier | Qt::Key_F12},
        {{"enter", Command | Control}, "Super+Ctrl+Return", "Super Control Return",
         Qt::MetaModifier | Qt::ControlModifier | Qt::Key_Return},
        {{"Space", Control | Option}, "Ctrl+Alt+Space", "Control Alt Space",
         Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space},
        {{"esc", Command | Option}, "Super+Alt+Escape", "Super Alt Escape", Qt::MetaModifier | Qt::AltModifier | Qt::Key_Escape},
        {{"tab", Control | Shift}, "Ctrl+Shift+Tab", "Control Shift Tab", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab},
        {{"[", Command | Shift}, "Super+Shift+[", "Super Shift [", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_BracketLeft},
        {{"!", Command | Shift}, "Super+Shift+1", "Super Shift 1", Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_1},
        // "f13" and other unknown names stand as stored, without a menu key
        {{"f13", Command}, "Super+F13", "Super F13", std::nullopt},
        {{"home", Command}, "Super+HOME", "Super HOME", std::nullopt},
    };
    for (const FormsCase &c : cases) {
        const std::string name = c.shortcut.key.toStdString();
        EXPECT_EQ(c.shortcut.displayString(usLayout()), QString::fromUtf8(c.shown)) << name;
        EXPECT_EQ(c.shortcut.accessibilityDescription(usLayout()), QString::fromUtf8(c.spoken)) << name;
        EXPECT_EQ(c.shortcut.menuShortcut(usLayout()), c.menuShortcut) << name;
    }
}

TEST(KeyboardShortcutForms, FollowTheLayoutOfTheKeysPosition)
{
    const KeyboardShortcut y{"y", Command | Shift};
    EXPECT_EQ(y.layoutKeyName(germanLayout()), QStringLiteral("z"));
    EXPECT_EQ(y.displayString(germanLayout()), QStringLiteral("Super+Shift+Z"));
    EXPECT_EQ(y.accessibilityDescription(germanLayout()), QStringLiteral("Super Shift Z"));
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
              QStringLiteral("Super+Shift+Z"));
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
    const char *superOrCtrl = "Include Super or Ctrl. Alt and Shift alone change the characters you type.";
    const char *twoModifiers
        = "Use at least two modifier keys, like Super+Shift+K or Ctrl+Alt+Space, so it doesn't replace an app's own "
          "shortcut.";
    const ValidationCase cases[] = {
        {{"t", Command | Shift}, usLayout(), std::nullopt},
        {{"é", Command | Shift}, usLayout(), unknownKey},
        {{"f13", Command | Control}, usLayout(), unknownKey},
        {{"k", Option | Shift}, usLayout(), superOrCtrl},
        {{"tab", Option}, usLayout(), superOrCtrl},
        {{"k", Command}, usLayout(), twoModifiers},
        {{"k", Command | 0x10000}, usLayout(), twoModifiers}, // Caps Lock is no modifier key
        {{"t", Control | Option}, usLayout(), "Ctrl+Alt+T is used by the desktop for opening a terminal."},
        {{"t", Control | Option | Shift}, usLayout(), std::nullopt},
        // reserved by the letter typed, wherever the layout puts it
        {{"k", Control | Option}, dvorakLayout(), "Ctrl+Alt+T is used by the desktop for opening a terminal."},
        {{"t", Control | Option}, dvorakLayout(), std::nullopt},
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
    EXPECT_EQ(shortcut.displayString(usLayout()), QStringLiteral("Super+Shift+T"));
}

} // namespace
