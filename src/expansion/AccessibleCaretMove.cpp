#include "expansion/AccessibleCaretMove.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/FieldBeforeCaret.h"

namespace {
VERBATIX_LOGGING_CATEGORY(lcCaretMove, "CaretMove")
}

AccessibleCaretMove::Outcome AccessibleCaretMove::backOver(
    AccessibilityService &accessibility, const Workspace *workspace, const QString &textBeforeCaret)
{
    // The element counts its text in code points.
    const int back = int(textBeforeCaret.toUcs4().size());
    const FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, back);
    if (!field.element) {
        qCDebug(lcCaretMove) << "no field known to move the caret in";
        return Outcome::impossible;
    }
    if (!field.caret) {
        qCDebug(lcCaretMove) << "the field's caret cannot be read";
        return Outcome::impossible;
    }
    if (*field.caret < back) {
        qCDebug(lcCaretMove) << "the field's caret reads" << *field.caret << "- short of" << back;
        return Outcome::readsOtherwise;
    }
    if (!field.text) {
        qCDebug(lcCaretMove) << "the field's text cannot be read";
        return Outcome::impossible;
    }
    if (*field.text != textBeforeCaret) {
        qCDebug(lcCaretMove) << "the field reads otherwise before its caret at" << *field.caret;
        return Outcome::readsOtherwise;
    }
    const bool moved = accessibility.provider().setCaretOffset(*field.element, *field.caret - back)
        == AccessibilityProvider::CaretMove::moved;
    qCDebug(lcCaretMove) << "the field's caret" << (moved ? "went" : "did not go") << "back" << back << "from"
                         << *field.caret;
    return moved ? Outcome::moved : Outcome::impossible;
}
