#pragma once

#include "platform/AccessibilityProvider.h"

#include <chrono>
#include <functional>

// An accessibility layer scripted by the test. It counts the reads that reach
// an element, so tests can assert that a read never happened.
class FakeAccessibilityProvider final : public AccessibilityProvider
{
    Q_OBJECT

public:
    explicit FakeAccessibilityProvider(QObject *parent = nullptr);

    bool isTrusted() override;
    void requestTrust() override { ++trustRequestCount; }
    QList<Requirement> missingRequirements() override { return missing; }

    QCoro::Task<std::optional<QString>> selectedText(AccessibleElement element) override;
    QCoro::Task<std::optional<TextRange>> selectedRange(AccessibleElement element) override;
    QCoro::Task<std::optional<int>> caretOffset(AccessibleElement element) override;
    // The range of `fieldText`.
    QCoro::Task<std::optional<QString>> text(AccessibleElement element, TextRange range) override;
    // Moves `caret` unless `caretMoves` is false; a move without an answer
    // in time is carried out all the same, as the application would later.
    CaretMove setCaretOffset(const AccessibleElement &element, int offset) override;
    bool isSingleLine(const AccessibleElement &) override { return singleLine; }
    // Counts the request. Finds `focusFoundOnLookUp` if it is of that
    // process, else the process's last known focus while
    // `knownFocusStillHeld`.
    FocusLookUp lookUpFocusedElement(qint64 processId) override;

    // Changes the trust and, like the desktop, tells the listeners.
    void setTrustedAndNotify(bool isTrusted);
    // The element announces that it took the focus (none: trust went).
    void focus(std::optional<AccessibleElement> element) { setFocusedElement(std::move(element)); }
    // The field places its caret itself, as a browser ending a paste does:
    // a move it has not carried out yet is lost.
    void placeCaret(int offset)
    {
        caret = offset;
        m_pendingMove.reset();
    }
    // The element announces that it lost the focus.
    void blur(const AccessibleElement &element) { loseFocus(element.identity()); }
    void setBusAvailable(bool isAvailable) { AccessibilityProvider::setBusAvailable(isAvailable); }
    // The process's window came forward and its focus is searched for (0:
    // the search ended).
    void searchFocusOf(qint64 processId) { setSearchedProcess(processId); }
    void setRegisteredProcesses(QSet<qint64> processIds)
    {
        AccessibilityProvider::setRegisteredProcesses(std::move(processIds));
    }

    // The application tells the role it did not tell in time, or gives up.
    void answerRole(const AccessibleElement &element) { tellRole(element); }
    void answerNoRole(quint64 identity) { tellRoleUntold(identity); }

    // A text field, and a password field, with distinct identities, of the
    // given process.
    static AccessibleElement textField(quint64 identity = 1, qint64 processId = 0);
    static AccessibleElement passwordField(quint64 identity = 2, qint64 processId = 0);

    bool trusted = false;
    int trustProbeCount = 0;
    int trustRequestCount = 0;
    QList<Requirement> missing;
    // What the focused element answers; none makes the read fail.
    std::optional<QString> selection;
    std::optional<TextRange> selectionRange;
    std::optional<int> caret;
    std::optional<QString> fieldText;
    // A read of the text from the caret on gets no answer (a field too busy
    // for one more call).
    bool answersFromTheCaret = true;
    int elementReadCount = 0;
    bool caretMoves = true;
    bool singleLine = false;
    QList<int> caretMoveRequests;
    std::optional<AccessibleElement> focusFoundOnLookUp;
    bool knownFocusStillHeld = true;
    // The application does not answer in time.
    bool lookUpTimesOut = false;
    int focusLookUpCount = 0;
    // The elements whose role was asked again, by identity.
    QList<quint64> roleQuestions;
    // How long the field takes to answer a read of its caret or text, and a
    // caret move: a call the caller's budget has less time left for gives up
    // when the budget is spent, with no answer.
    std::chrono::milliseconds readsAfter {0};
    std::chrono::milliseconds movesAfter {0};
    // How long after its answer the field carries a caret move out, as a
    // browser's page does; reckoned by `clock`.
    std::chrono::milliseconds carriesMovesOutAfter {0};
    // Where set, each call also gives up after this long, as a real
    // application's calls have their own time-out.
    std::optional<std::chrono::milliseconds> callLimit;
    // The test's clock, which budgets are reckoned by, and its way of
    // letting time pass while the field answers; set both or neither.
    std::function<std::chrono::milliseconds()> clock;
    std::function<void(std::chrono::milliseconds)> timePasses;

protected:
    std::chrono::milliseconds budgetClock() const override;
    void askRoleAgain(const AccessibleElement &element) override { roleQuestions.append(element.identity()); }

private:
    // Whether the field answers the call within what is left of the budget;
    // the time it takes, or the rest of the budget, passes.
    bool answersInTime(std::chrono::milliseconds takes);

    struct PendingMove
    {
        int offset;
        std::chrono::milliseconds at;
    };
    std::optional<PendingMove> m_pendingMove;
};
