#include "expansion/FieldBeforeCaret.h"

#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"

#include <QCoro/QCoroTask>

#include <algorithm>

FieldBeforeCaret::Reading FieldBeforeCaret::read(
    AccessibilityService &accessibility, const Workspace *workspace, int span)
{
    Reading reading;
    reading.element = accessibility.typingFocus(workspace ? workspace->frontmostApplication() : std::nullopt).element;
    if (!reading.element)
        return reading;
    AccessibilityProvider &provider = accessibility.provider();
    reading.caret = QCoro::waitFor(provider.caretOffset(*reading.element));
    if (!reading.caret)
        return reading;
    reading.text
        = QCoro::waitFor(provider.text(*reading.element, {std::max(0, *reading.caret - span), *reading.caret}));
    return reading;
}
