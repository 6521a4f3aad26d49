#include "model/ModifierFlags.h"

#include <QCoreApplication>

namespace ModifierFlags {

namespace {

struct ModifierName
{
    quint64 bit;
    const char *shown;
    const char *spoken;
};

// Command is the Super key and Option the Alt key on a Linux keyboard.
constexpr ModifierName modifierNames[] = {
    {Command, QT_TRANSLATE_NOOP("ModifierFlags", "Super"), QT_TRANSLATE_NOOP("ModifierFlags", "Super")},
    {Control, QT_TRANSLATE_NOOP("ModifierFlags", "Ctrl"), QT_TRANSLATE_NOOP("ModifierFlags", "Control")},
    {Option, QT_TRANSLATE_NOOP("ModifierFlags", "Alt"), QT_TRANSLATE_NOOP("ModifierFlags", "Alt")},
    {Shift, QT_TRANSLATE_NOOP("ModifierFlags", "Shift"), QT_TRANSLATE_NOOP("ModifierFlags", "Shift")},
};

QString prefix(quint64 modifiers, const char *ModifierName::*form, QChar separator)
{
    QString text;
    for (const ModifierName &name : modifierNames) {
        if (modifiers & name.bit)
            text += QCoreApplication::translate("ModifierFlags", name.*form) + separator;
    }
    return text;
}

} // namespace

QString displayPrefix(quint64 modifiers)
{
    return prefix(modifiers, &ModifierName::shown, u'+');
}

QString spokenPrefix(quint64 modifiers)
{
    return prefix(modifiers, &ModifierName::spoken, u' ');
}

} // namespace ModifierFlags
