#include "model/KeyboardShortcut.h"

#include "model/HotkeyKeyNames.h"

#include "base/UnicodeText.h"

#include <QCoreApplication>
#include <QHash>

#include <bit>

namespace {

constexpr quint64 commandShift = ModifierFlags::Command | ModifierFlags::Shift;
constexpr quint64 commandControl = ModifierFlags::Command | ModifierFlags::Control;
constexpr quint64 commandOption = ModifierFlags::Command | ModifierFlags::Option;

// "<modifier value in decimal>:<key name>", the key of the reserved tables.
QString lookupText(quint64 modifiers, const QString &keyName)
{
    return QString::number(modifiers & ModifierFlags::Meaningful) + u':' + keyName;
}

QString purpose(const char *english)
{
    return QCoreApplication::translate("KeyboardShortcut", english);
}

// Combinations the system keeps for itself, by the stored key name (the key's
// position). Purposes are translated once, when first needed.
const QHash<QString, QString> &reservedByStoredKey()
{
    static const QHash<QString, QString> table{
        {lookupText(commandShift, QStringLiteral("3")), purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "screenshots"))},
        {lookupText(commandShift, QStringLiteral("4")), purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "screenshots"))},
        {lookupText(commandShift, QStringLiteral("5")), purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "screenshots"))},
        {lookupText(commandShift, QStringLiteral("6")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "Touch Bar screenshots"))},
        {lookupText(commandOption, QStringLiteral("escape")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "Force Quit"))},
        {lookupText(commandControl, QStringLiteral("space")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "the emoji picker"))},
        {lookupText(commandOption, QStringLiteral("space")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "Finder search"))},
        {lookupText(commandShift, QStringLiteral("tab")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "switching apps"))},
        {lookupText(commandOption, QStringLiteral("d")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "showing and hiding the Dock"))},
    };
    return table;
}

// Combinations reserved by the letter they type, wherever the layout puts it.
const QHash<QString, QString> &reservedByLayoutKey()
{
    static const QHash<QString, QString> table{
        {lookupText(commandShift, QStringLiteral("q")), purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "logging out"))},
        {lookupText(commandControl, QStringLiteral("q")),
         purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "locking the screen"))},
        {lookupText(commandControl, QStringLiteral("f")), purpose(QT_TRANSLATE_NOOP("KeyboardShortcut", "full screen"))},
    };
    return table;
}

} // namespace

std::optional<QString> KeyboardShortcut::validationMessage(const CharacterForKeyCode &characterForKeyCode) const
{
    if (!HotkeyKeyNames::keyCode(key))
        return QCoreApplication::translate("KeyboardShortcut",
                                           "Verbatix can't use that key. Try a letter, number or function key.");
    if (!(modifiers & (ModifierFlags::Command | ModifierFlags::Control)))
        return QCoreApplication::translate("KeyboardShortcut",
                                           "Include Command or Control. Option and Shift alone change the characters "
                                           "you type.");
    if (std::popcount(modifiers & ModifierFlags::Meaningful) < 2)
        return QCoreApplication::translate("KeyboardShortcut",
                                           "Use at least two modifier keys, like ⌘⇧K or ⌃⌥Space, so it doesn't "
                                           "replace an app's own shortcut.");

    QString reservedFor = reservedByStoredKey().value(lookupText(modifiers, UnicodeText::toLower(key)));
    if (reservedFor.isEmpty())
        reservedFor = reservedByLayoutKey().value(lookupText(modifiers, layoutKeyName(characterForKeyCode)));
    if (reservedFor.isEmpty())
        return std::nullopt;
    return QCoreApplication::translate("KeyboardShortcut", "%1 is used by macOS for %2.")
        .arg(displayString(characterForKeyCode), reservedFor);
}
