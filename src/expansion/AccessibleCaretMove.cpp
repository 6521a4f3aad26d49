#include "expansion/AccessibleCaretMove.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/FieldBeforeCaret.h"

#include <QElapsedTimer>
#include <QList>

namespace {
VERBATIX_LOGGING_CATEGORY(lcCaretMove, "CaretMove")
}

AccessibleCaretMove::Move AccessibleCaretMove::backOver(AccessibilityService &accessibility, const Workspace *workspace,
    const QString &textBeforeCaret, std::optional<std::chrono::milliseconds> within)
{
    AccessibilityProvider &provider = accessibility.provider();
    std::optional<AccessibilityProvider::CallBudget> budget;
    if (within)
        budget.emplace(provider, *within);
    QElapsedTimer took;
    took.start();
    // The element counts its text in code points.
    const int back = int(textBeforeCaret.toUcs4().size());
    const FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, back);
    if (!field.element) {
        qCDebug(lcCaretMove) << "no field known to move the caret in";
        return {Outcome::impossible};
    }
    if (!field.caret) {
        qCDebug(lcCaretMove) << "the field's caret cannot be read";
        return {Outcome::impossible};
    }
    if (*field.caret < back) {
        qCDebug(lcCaretMove) << "the field's caret reads" << *field.caret << "- short of" << back;
        return {Outcome::readsOtherwise};
    }
    if (!field.text) {
        qCDebug(lcCaretMove) << "the field's text cannot be read";
        return {Outcome::impossible};
    }
    if (*field.text != textBeforeCaret) {
        qCDebug(lcCaretMove) << "the field reads otherwise before its caret at" << *field.caret;
        return {Outcome::readsOtherwise};
    }
    using CaretMove = AccessibilityProvider::CaretMove;
    const int to = *field.caret - back;
    switch (provider.setCaretOffset(*field.element, to)) {
    case CaretMove::moved:
        qCDebug(lcCaretMove) << "the field's caret went back" << back << "from" << *field.caret << "in"
                             << took.elapsed() << "ms";
        return {Outcome::moved, to};
    case CaretMove::notMoved:
        qCDebug(lcCaretMove) << "the field's caret did not go back" << back << "from" << *field.caret;
        return {Outcome::impossible};
    case CaretMove::unanswered:
        qCInfo(lcCaretMove) << "the field did not answer the caret's move back" << back << "from" << *field.caret
                            << "within" << took.elapsed() << "ms: it may still carry it out";
        return {Outcome::unanswered, to};
    }
    return {Outcome::impossible};
}

bool AccessibleCaretMove::caretReadsAt(
    AccessibilityService &accessibility, const Workspace *workspace, int offset, std::chrono::milliseconds within)
{
    const AccessibilityProvider::CallBudget budget(accessibility.provider(), within);
    return FieldBeforeCaret::readCaret(accessibility, workspace).caret == offset;
}
