#include "expansion/PastedTextLook.h"

#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

QString withPlainSpaces(QString text)
{
    return text.replace(QChar::Nbsp, QLatin1Char(' '));
}

} // namespace

PastedTextLook::Shows PastedTextLook::look(
    AccessibilityService &accessibility, const Workspace *workspace, const QString &text, qsizetype typedAfter)
{
    const std::optional<AccessibleElement> element
        = accessibility.typingFocus(workspace ? workspace->frontmostApplication() : std::nullopt).element;
    if (!element)
        return Shows::noField;
    AccessibilityProvider &provider = accessibility.provider();
    const std::optional<int> caret = QCoro::waitFor(provider.caretOffset(*element));
    if (!caret)
        return Shows::unreadable;
    // The element counts its text in code points.
    const int span = int(text.toUcs4().size() + typedAfter);
    const std::optional<QString> before = QCoro::waitFor(provider.text(*element, {std::max(0, *caret - span), *caret}));
    if (!before)
        return Shows::unreadable;
    return withPlainSpaces(*before).contains(withPlainSpaces(text)) ? Shows::text : Shows::notYet;
}
