#include "expansion/AccessibleCaretMove.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "platform/Workspace.h"

#include <QCoro/QCoroTask>

namespace {
VERBATIX_LOGGING_CATEGORY(lcCaretMove, "CaretMove")
}

AccessibleCaretMove::Outcome AccessibleCaretMove::backOver(
    AccessibilityService &accessibility, const Workspace *workspace, const QString &textBeforeCaret)
{
    const std::optional<AccessibleElement> element
        = accessibility.typingFocus(workspace ? workspace->frontmostApplication() : std::nullopt).element;
    if (!element) {
        qCDebug(lcCaretMove) << "no field known to move the caret in";
        return Outcome::impossible;
    }
    AccessibilityProvider &provider = accessibility.provider();
    const std::optional<int> caret = QCoro::waitFor(provider.caretOffset(*element));
    // The element counts its text in code points.
    const int back = int(textBeforeCaret.toUcs4().size());
    if (!caret) {
        qCDebug(lcCaretMove) << "the field's caret cannot be read";
        return Outcome::impossible;
    }
    if (*caret < back) {
        qCDebug(lcCaretMove) << "the field's caret reads" << *caret << "- short of" << back;
        return Outcome::readsOtherwise;
    }
    const std::optional<QString> before = QCoro::waitFor(provider.text(*element, {*caret - back, *caret}));
    if (!before) {
        qCDebug(lcCaretMove) << "the field's text cannot be read";
        return Outcome::impossible;
    }
    if (*before != textBeforeCaret) {
        qCDebug(lcCaretMove) << "the field reads otherwise before its caret at" << *caret;
        return Outcome::readsOtherwise;
    }
    const bool moved = provider.setCaretOffset(*element, *caret - back);
    qCDebug(lcCaretMove) << "the field's caret" << (moved ? "went" : "did not go") << "back" << back << "from"
                         << *caret;
    return moved ? Outcome::moved : Outcome::impossible;
}
