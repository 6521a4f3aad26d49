#include "expansion/PastedTextLook.h"

#include "expansion/FieldBeforeCaret.h"

#include <QList>

#include <algorithm>

namespace {

QString withPlainSpaces(QString text)
{
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

// Readings of different spans, both ending at the caret, agree where they
// overlap; an empty one agrees only with another.
bool endsAlike(const QString &one, const QString &other)
{
    const qsizetype overlap = std::min(one.size(), other.size());
    return (overlap > 0 || one.size() == other.size()) && one.right(overlap) == other.right(overlap);
}

// The reading, with the answering field brought up to date.
FieldBeforeCaret::Reading readAndNote(AccessibilityService &accessibility, const Workspace *workspace, int span,
    PastedTextLook::AnsweringField &answering)
{
    FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, span);
    if (field.element && field.text)
        answering = field.element->identity();
    return field;
}

} // namespace

PastedTextLook::Shows PastedTextLook::look(AccessibilityService &accessibility, const Workspace *workspace,
    const QString &text, qsizetype typedAfter, const std::optional<QString> &before, AnsweringField &answering)
{
    // The element counts its text in code points; a caret short of them
    // reads from the field's start.
    const int span = int(text.toUcs4().size() + typedAfter);
    const FieldBeforeCaret::Reading field = readAndNote(accessibility, workspace, span, answering);
    if (!field.element)
        return field.isFocusBeingSearched ? Shows::busy : Shows::noField;
    if (!field.text)
        return answering == field.element->identity() ? Shows::busy : Shows::unreadable;
    const QString shown = withPlainSpaces(*field.text);
    if (!shown.contains(withPlainSpaces(text)) || (before && endsAlike(shown, withPlainSpaces(*before))))
        return Shows::notYet;
    return Shows::text;
}

std::optional<QString> PastedTextLook::textBeforeCaret(
    AccessibilityService &accessibility, const Workspace *workspace, int span, AnsweringField &answering)
{
    return readAndNote(accessibility, workspace, span, answering).text;
}
