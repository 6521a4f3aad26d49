#include "model/ModifierFlags.h"

namespace ModifierFlags {

QString glyphs(quint64 modifiers)
{
    QString text;
    if (modifiers & Control)
        text += u'\u2303';
    if (modifiers & Option)
        text += u'\u2325';
    if (modifiers & Shift)
        text += u'\u21E7';
    if (modifiers & Command)
        text += u'\u2318';
    return text;
}

} // namespace ModifierFlags
