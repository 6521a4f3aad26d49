#include "platform/fake/FakeAccessibilityProvider.h"

#include <algorithm>

FakeAccessibilityProvider::FakeAccessibilityProvider(QObject *parent)
    : AccessibilityProvider(parent)
{ }

bool FakeAccessibilityProvider::isTrusted()
{
    ++trustProbeCount;
    return trusted;
}

QCoro::Task<std::optional<QString>> FakeAccessibilityProvider::selectedText(AccessibleElement)
{
    ++elementReadCount;
    co_return selection;
}

QCoro::Task<std::optional<AccessibilityProvider::TextRange>> FakeAccessibilityProvider::selectedRange(AccessibleElement)
{
    ++elementReadCount;
    co_return selectionRange;
}

QCoro::Task<std::optional<int>> FakeAccessibilityProvider::caretOffset(AccessibleElement)
{
    ++elementReadCount;
    if (!answersInTime(readsAfter))
        co_return std::nullopt;
    if (m_pendingMove && budgetClock() >= m_pendingMove->at)
        caret = std::exchange(m_pendingMove, std::nullopt)->offset;
    co_return caret;
}

QCoro::Task<std::optional<QString>> FakeAccessibilityProvider::text(AccessibleElement, TextRange range)
{
    ++elementReadCount;
    if (!answersInTime(readsAfter))
        co_return std::nullopt;
    if (!fieldText || (!answersFromTheCaret && range.start == caret))
        co_return std::nullopt;
    // A range past the text's end ends with it, as toolkits read it.
    const qsizetype end = range.end == -1 ? fieldText->size() : std::min(qsizetype(range.end), fieldText->size());
    if (range.start < 0 || range.start > end)
        co_return std::nullopt;
    co_return fieldText->mid(range.start, end - range.start);
}

void FakeAccessibilityProvider::setTrustedAndNotify(bool isTrusted)
{
    trusted = isTrusted;
    emit trustMayHaveChanged();
}

AccessibleElement FakeAccessibilityProvider::textField(quint64 identity, qint64 processId)
{
    return AccessibleElement(identity, QStringLiteral("text"), QStringLiteral("text"), false, {}, processId);
}

AccessibleElement FakeAccessibilityProvider::passwordField(quint64 identity, qint64 processId)
{
    return AccessibleElement(
        identity, QStringLiteral("password text"), QStringLiteral("password text"), true, {}, processId);
}

AccessibilityProvider::CaretMove FakeAccessibilityProvider::setCaretOffset(const AccessibleElement &, int offset)
{
    const std::optional<std::chrono::milliseconds> left = callTimeLeft();
    if (left && left->count() < 1)
        return CaretMove::notMoved;
    caretMoveRequests.append(offset);
    const bool answered = answersInTime(movesAfter);
    if (caretMoves && carriesMovesOutAfter.count() > 0)
        m_pendingMove = PendingMove {offset, budgetClock() + carriesMovesOutAfter};
    else if (caretMoves)
        caret = offset;
    if (!answered)
        return CaretMove::unanswered;
    return caretMoves ? CaretMove::moved : CaretMove::notMoved;
}

bool FakeAccessibilityProvider::answersInTime(std::chrono::milliseconds takes)
{
    std::optional<std::chrono::milliseconds> left = callTimeLeft();
    // A spent budget makes no call.
    if (left && left->count() < 1)
        return false;
    if (callLimit)
        left = left ? std::min(*left, *callLimit) : *callLimit;
    const bool inTime = !left || *left >= takes;
    const std::chrono::milliseconds spent = inTime ? takes : *left;
    if (timePasses && spent.count() > 0)
        timePasses(spent);
    return inTime;
}

std::chrono::milliseconds FakeAccessibilityProvider::budgetClock() const
{
    return clock ? clock() : AccessibilityProvider::budgetClock();
}

AccessibilityProvider::FocusLookUp FakeAccessibilityProvider::lookUpFocusedElement(qint64 processId)
{
    ++focusLookUpCount;
    if (lookUpTimesOut)
        return {std::nullopt, true};
    std::optional<AccessibleElement> found;
    if (focusFoundOnLookUp && focusFoundOnLookUp->processId() == processId)
        found = focusFoundOnLookUp;
    else if (const std::optional<KnownFocus> known = knownFocusOf(processId); known && knownFocusStillHeld)
        found = known->element;
    if (found)
        takeLookedUpFocus(*found);
    return {found, false};
}
