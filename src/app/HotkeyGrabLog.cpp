#include "app/HotkeyGrabLog.h"

#include "model/ShortcutText.h"

namespace HotkeyGrabLog {

QString refusal(HotkeyGrabFailure failure, const HotkeySignature &signature)
{
    const QString shortcut = ShortcutText::of(signature.keyCode, signature.modifiers);
    switch (failure) {
    case HotkeyGrabFailure::TakenByAnotherProgram:
        return shortcut + QStringLiteral(" is already taken by another program.");
    case HotkeyGrabFailure::NoSuchKey:
        return QStringLiteral("The keyboard has no key for ") + shortcut + u'.';
    case HotkeyGrabFailure::Unavailable:
        break;
    }
    return QStringLiteral("The desktop refused ") + shortcut + u'.';
}

} // namespace HotkeyGrabLog
