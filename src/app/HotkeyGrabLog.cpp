#include "app/HotkeyGrabLog.h"

#include "model/HotkeyKeyNames.h"
#include "model/ModifierFlags.h"
#include "model/SnippetHotkey.h"

namespace HotkeyGrabLog {

namespace {

// The shortcut as Linux desktops write it ("Super+Shift+T", "Ctrl+Alt+Space"):
// the stored key names capitalised, any other key by its number.
QString shortcutText(const HotkeySignature &signature)
{
    QString key = HotkeyKeyNames::keyNamesByKeyCode().value(signature.keyCode);
    if (!key.isEmpty())
        key[0] = key[0].toUpper();
    else
        key = SnippetHotkey::keyName(signature.keyCode).value_or(QStringLiteral("#%1").arg(signature.keyCode));
    return ModifierFlags::displayPrefix(signature.modifiers) + key;
}

} // namespace

QString refusal(HotkeyGrabFailure failure, const HotkeySignature &signature)
{
    const QString shortcut = shortcutText(signature);
    switch (failure) {
    case HotkeyGrabFailure::TakenByAnotherProgram:
        return shortcut + QStringLiteral(" is used by another program.");
    case HotkeyGrabFailure::NoSuchKey:
        return QStringLiteral("The keyboard has no key for ") + shortcut + u'.';
    case HotkeyGrabFailure::Unavailable:
        break;
    }
    return QStringLiteral("The desktop refused ") + shortcut + u'.';
}

} // namespace HotkeyGrabLog
