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

} // namespace

PastedTextLook::Shows PastedTextLook::look(AccessibilityService &accessibility, const Workspace *workspace,
    const QString &text, qsizetype typedAfter, const std::optional<QString> &before)
{
    // The element counts its text in code points; a caret short of them
    // reads from the field's start.
    const int span = int(text.toUcs4().size() + typedAfter);
    const FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, span);
    if (!field.element)
        return Shows::noField;
    if (!field.text)
        return Shows::unreadable;
    const QString shown = withPlainSpaces(*field.text);
    if (!shown.contains(withPlainSpaces(text)) || (before && endsAlike(shown, withPlainSpaces(*before))))
        return Shows::notYet;
    return Shows::text;
}

std::optional<QString> PastedTextLook::textBeforeCaret(
    AccessibilityService &accessibility, const Workspace *workspace, int span)
{
    return FieldBeforeCaret::read(accessibility, workspace, span).text;
}
