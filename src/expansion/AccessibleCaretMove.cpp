#include "expansion/AccessibleCaretMove.h"

#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/FieldBeforeCaret.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QList>

#include <algorithm>

namespace {
VERBATIX_LOGGING_CATEGORY(lcCaretMove, "CaretMove")

// Chromium may leave its caret at the start of the last wrapped line of
// what it pasted rather than after it: the text still ends there, past the
// caret. Where it is found once, ending after the caret and starting before
// it, the caret goes back from that end; a text found starting at the caret
// may be one already there, before a paste not shown yet.
std::optional<int> endAfterCaret(
    AccessibilityProvider &provider, const AccessibleElement &element, int caret, const QList<uint> &textBeforeCaret)
{
    const int back = int(textBeforeCaret.size());
    const int from = std::max(0, caret - back + 1);
    const std::optional<QString> read = QCoro::waitFor(provider.text(element, {from, -1}));
    if (!read)
        return std::nullopt;
    const QList<uint> field = read->toUcs4();
    std::optional<int> end;
    for (int start = from; start < caret && start - from + back <= field.size(); ++start) {
        if (!std::equal(textBeforeCaret.cbegin(), textBeforeCaret.cend(), field.cbegin() + (start - from)))
            continue;
        if (end)
            return std::nullopt;
        end = start + back;
    }
    return end;
}

} // namespace

AccessibleCaretMove::Move AccessibleCaretMove::backOver(AccessibilityService &accessibility, const Workspace *workspace,
    const QString &shownBefore, const QString &textBeforeCaret, std::optional<std::chrono::milliseconds> within)
{
    AccessibilityProvider &provider = accessibility.provider();
    std::optional<AccessibilityProvider::CallBudget> budget;
    if (within)
        budget.emplace(provider, *within);
    QElapsedTimer took;
    took.start();
    // The element counts its text in code points.
    const QString shown = shownBefore + textBeforeCaret;
    const QList<uint> codePoints = shown.toUcs4();
    const int span = int(codePoints.size());
    const int back = int(textBeforeCaret.toUcs4().size());
    const FieldBeforeCaret::Reading field = FieldBeforeCaret::read(accessibility, workspace, span);
    if (!field.element) {
        qCDebug(lcCaretMove) << "no field known to move the caret in";
        return {Outcome::impossible};
    }
    if (!field.caret) {
        qCDebug(lcCaretMove) << "the field's caret cannot be read";
        return {Outcome::impossible};
    }
    int end = *field.caret;
    if (*field.caret >= span && !field.text) {
        qCDebug(lcCaretMove) << "the field's text cannot be read";
        return {Outcome::impossible};
    }
    if (*field.caret < span || *field.text != shown) {
        const std::optional<int> after = endAfterCaret(provider, *field.element, *field.caret, codePoints);
        if (!after) {
            qCDebug(lcCaretMove) << "the field reads otherwise before its caret at" << *field.caret << "- back" << back;
            return {Outcome::readsOtherwise};
        }
        qCDebug(lcCaretMove) << "the field's caret reads" << *field.caret << "inside the text, which ends at" << *after;
        end = *after;
    }
    using CaretMove = AccessibilityProvider::CaretMove;
    const int to = end - back;
    switch (provider.setCaretOffset(*field.element, to)) {
    case CaretMove::moved:
        qCDebug(lcCaretMove) << "the field's caret went back" << back << "from" << end << "in" << took.elapsed()
                             << "ms";
        return {Outcome::moved, to, *field.caret};
    case CaretMove::notMoved:
        qCDebug(lcCaretMove) << "the field's caret did not go back" << back << "from" << *field.caret;
        return {Outcome::impossible};
    case CaretMove::unanswered:
        qCInfo(lcCaretMove) << "the field did not answer the caret's move back" << back << "from" << *field.caret
                            << "within" << took.elapsed() << "ms: it may still carry it out";
        return {Outcome::unanswered, to, *field.caret};
    }
    return {Outcome::impossible};
}

std::optional<int> AccessibleCaretMove::readCaret(
    AccessibilityService &accessibility, const Workspace *workspace, std::chrono::milliseconds within)
{
    const AccessibilityProvider::CallBudget budget(accessibility.provider(), within);
    return FieldBeforeCaret::readCaret(accessibility, workspace).caret;
}
