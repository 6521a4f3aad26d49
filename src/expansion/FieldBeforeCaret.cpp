#include "expansion/FieldBeforeCaret.h"

#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"

#include <QCoro/QCoroTask>

#include <algorithm>

FieldBeforeCaret::Reading FieldBeforeCaret::readCaret(AccessibilityService &accessibility, const Workspace *workspace)
{
    Reading reading;
    const AccessibilityService::TypingFocus focus
        = accessibility.typingFocus(workspace ? workspace->frontmostApplication() : std::nullopt);
    reading.element = focus.element;
    reading.isFocusBeingSearched = focus.isBeingSearched;
    if (reading.element)
        reading.caret = QCoro::waitFor(accessibility.provider().caretOffset(*reading.element));
    return reading;
}

FieldBeforeCaret::Reading FieldBeforeCaret::read(
    AccessibilityService &accessibility, const Workspace *workspace, int span)
{
    Reading reading = readCaret(accessibility, workspace);
    if (!reading.caret)
        return reading;
    reading.text = QCoro::waitFor(
        accessibility.provider().text(*reading.element, {std::max(0, *reading.caret - span), *reading.caret}));
    return reading;
}

std::optional<bool> FieldBeforeCaret::standsAtAnEmbeddedObject(
    AccessibilityService &accessibility, const Reading &reading)
{
    if (!reading.element || !reading.caret)
        return std::nullopt;
    const std::optional<QString> atCaret
        = QCoro::waitFor(accessibility.provider().text(*reading.element, {*reading.caret, *reading.caret + 1}));
    if (!atCaret)
        return std::nullopt;
    return atCaret->startsWith(QChar::ObjectReplacementCharacter);
}
