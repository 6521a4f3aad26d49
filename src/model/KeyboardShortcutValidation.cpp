#include "model/KeyboardShortcut.h"

#include "model/HotkeyKeyNames.h"


#include <QCoreApplication>
#include <QHash>

#include <bit>

namespace {

constexpr quint64 controlOption = ModifierFlags::Control | ModifierFlags::Option;

// "<modifier value in decimal>:<key name>", the key of the reserved table.
QString lookupText(quint64 modifiers, const QString &keyName)
{
    return QString::number(modifiers & ModifierFlags::Meaningful) + u'+' + keyName;
}

// Combinations the common Linux desktops keep for themselves, by the letter
// they type wherever the layout puts it (desktops bind key symbols). Alt+Tab,
// Alt+F4, Super+L and the like never get here: they lack a second modifier or
// Super/Ctrl. Purposes are translated once, when first needed.
const QHash<QString, QString> &reservedByLayoutKey()
{
    static const QHash<QString, QString> table{
        {lookupText(controlOption, QStringLiteral("t")),
         QCoreApplication::translate("KeyboardShortcut", QT_TRANSLATE_NOOP("KeyboardShortcut", "opening a terminal"))},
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
                                           "Include Super or Ctrl. Alt and Shift alone change the characters you type.");
    if (std::popcount(modifiers & ModifierFlags::Meaningful) < 2)
        return QCoreApplication::translate("KeyboardShortcut",
                                           "Use at least two modifier keys, like Super+Shift+K or Ctrl+Alt+Space, so "
                                           "it doesn't replace an app's own shortcut.");

    const QString reservedFor = reservedByLayoutKey().value(lookupText(modifiers, layoutKeyName(characterForKeyCode)));
    if (reservedFor.isEmpty())
        return std::nullopt;
    return QCoreApplication::translate("KeyboardShortcut", "%1 is used by the desktop for %2.")
        .arg(displayString(characterForKeyCode), reservedFor);
}
