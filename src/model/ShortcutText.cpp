#include "model/ShortcutText.h"

#include "model/HotkeyKeyNames.h"
#include "model/ModifierFlags.h"
#include "model/SnippetHotkey.h"

#include <QStringList>

namespace ShortcutText {

namespace {

QString keyText(quint16 keyCode)
{
    // The stored names, capitalised ("t" → "T", "space" → "Space", "f5" → "F5").
    QString name = HotkeyKeyNames::keyNamesByKeyCode().value(keyCode);
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
        return name;
    }
    return SnippetHotkey::keyName(keyCode).value_or(QStringLiteral("#%1").arg(keyCode));
}

} // namespace

QString of(quint16 keyCode, quint64 modifiers)
{
    QStringList parts;
    if (modifiers & ModifierFlags::Command)
        parts << QStringLiteral("Super");
    if (modifiers & ModifierFlags::Control)
        parts << QStringLiteral("Ctrl");
    if (modifiers & ModifierFlags::Option)
        parts << QStringLiteral("Alt");
    if (modifiers & ModifierFlags::Shift)
        parts << QStringLiteral("Shift");
    parts << keyText(keyCode);
    return parts.join(u'+');
}

} // namespace ShortcutText
