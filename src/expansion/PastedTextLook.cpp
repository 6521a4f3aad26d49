#include "expansion/PastedTextLook.h"

#include "expansion/FieldBeforeCaret.h"

#include <QList>

namespace {

QString withPlainSpaces(QString text)
{
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

} // namespace

PastedTextLook::Shows PastedTextLook::look(
    AccessibilityService &accessibility, const Workspace *workspace, const QString &text, qsizetype typedAfter)
{
    // The element counts its text in code points; a caret short of them
    // reads from the field's start.
    const int span = int(text.toUcs4().size() + typedAfter);
    const FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, span);
    if (!field.element)
        return Shows::noField;
    if (!field.text)
        return Shows::unreadable;
    return withPlainSpaces(*field.text).contains(withPlainSpaces(text)) ? Shows::text : Shows::notYet;
}
