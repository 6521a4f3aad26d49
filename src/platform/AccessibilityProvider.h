#pragma once

#include "platform/AccessibleElement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// What the desktop's accessibility layer tells about other applications: is
// this program allowed to watch the keyboard and read elements ("trusted"),
// which element has the keyboard focus, and what is selected in it.
//
// The focused element is tracked from the desktop's focus events and served
// from memory, so asking for it costs no round trip; each application's last
// focus is kept apart, so that a focus event of one application (our own
// windows among them) never hides where another one types. Reads of an element's
// text go to the element's application and give up after 50 ms; they give no
// value when the element is gone, does not answer, has no text, or is a
// password field (whose text is never read). Text offsets count Unicode code
// points of the element's text.
class AccessibilityProvider : public QObject
{
    Q_OBJECT

public:
    struct TextRange
    {
        int start = 0;
        // Exclusive; -1 reads to the text's end.
        int end = 0;
        friend bool operator==(const TextRange &, const TextRange &) = default;
    };

    // What the program still lacks for expansion to work fully, so that the
    // user can be told what to change.
    enum class Requirement {
        // The X display offers no RECORD (to watch keys) or no XTEST (to type),
        // or there is no X display at all.
        DisplayExtensions,
        // The session has no accessibility bus: expansion works, but no
        // application publishes its elements, so password fields cannot be told.
        AccessibilityBus,
        // The accessibility bus runs with the session's accessibility off.
        SessionAccessibility,
    };

    ~AccessibilityProvider() override;

    // Probes the trust now: may ask the display and the session bus.
    virtual bool isTrusted() = 0;
    // Asks the desktop to grant the trust the way assistive technologies do;
    // the answer arrives later through trustMayHaveChanged().
    virtual void requestTrust() = 0;
    // Probes now what is missing, in the enum's order; empty when nothing is.
    virtual QList<Requirement> missingRequirements() = 0;

    // What is known of one application's focus.
    struct KnownFocus
    {
        AccessibleElement element;
        // When it was learnt, from an event or a look-up, counted in focusSequence().
        quint64 learntAt = 0;
        // When the application itself last announced a focus; 0 when only a
        // look-up found one.
        quint64 announcedAt = 0;
        // False once the element told that it lost the focus; it is kept, for
        // a toolkit that gives the focus back to it without a new event.
        bool isHeld = true;
    };

    // The element that most recently took the keyboard focus, in any
    // application, or none while nothing has it, its application does not
    // take part in accessibility, or trust is missing.
    const std::optional<AccessibleElement> &focusedElement() const { return m_focusedElement; }
    // The last focus of each process that reported one, by process id.
    const QHash<qint64, KnownFocus> &knownFocuses() const { return m_knownFocuses; }
    std::optional<KnownFocus> knownFocusOf(qint64 processId) const;
    // Grows with every change of what is known of focuses; a focus learnt
    // later has a larger number.
    quint64 focusSequence() const { return m_focusSequence; }

    // Whether the session has an accessibility bus at all. Without one no
    // application publishes its elements, and password fields cannot be told.
    bool isBusAvailable() const { return m_isBusAvailable; }
    // Whether the process has registered with the accessibility bus, so that
    // its focused element can be known. Kept from the bus's registry events.
    bool isRegisteredProcess(qint64 processId) const { return m_registeredProcesses.contains(processId); }
    // The process the display names as the owner of its active window (0:
    // no window is active, or it names no process); see
    // isOutsideActiveWindow().
    void setActiveWindowProcess(qint64 processId);
    // Whether the process positively has no active window, so that a focus
    // it announces moves nothing (a clipboard manager's hidden list at each
    // copy).
    bool isOutsideActiveWindow(qint64 processId) const;

    virtual QCoro::Task<std::optional<QString>> selectedText(AccessibleElement element) = 0;
    virtual QCoro::Task<std::optional<TextRange>> selectedRange(AccessibleElement element) = 0;
    virtual QCoro::Task<std::optional<int>> caretOffset(AccessibleElement element) = 0;
    virtual QCoro::Task<std::optional<QString>> text(AccessibleElement element, TextRange range) = 0;
    enum class CaretMove {
        moved,
        // Refused, or not asked for: the caller's budget was spent.
        notMoved,
        // No answer came in time: the application may still carry the move
        // out, when its turn comes.
        unanswered,
    };
    // Moves the element's caret to the offset, on the main thread, waiting at
    // most the read time-out.
    virtual CaretMove setCaretOffset(const AccessibleElement &element, int offset) = 0;
    // Whether the element is a one-line text field, where Return types no
    // line break; false for any other element or when it does not answer.
    virtual bool isSingleLine(const AccessibleElement &element) = 0;
    // The longest a look-up of a focused element may take.
    static constexpr std::chrono::milliseconds focusLookUpLimit {50};
    // Asks the application of the process which element of its active window
    // has the focus, for when no focus event told (a toolkit that gets the
    // keyboard back may announce no change) or the one known may be of an
    // earlier window. One query to the application, no walk through its
    // elements; an application that cannot answer it is asked whether its
    // last known focus still has the focus, and when it has none that still
    // does, its active window is searched over the following turns (see
    // isSearchingFocusOf()). Gives up after focusLookUpLimit. A found
    // element becomes the process's known focus and the focused element.
    struct FocusLookUp
    {
        // None when the application has no focused element there, or did
        // not answer in time.
        std::optional<AccessibleElement> element;
        bool isTimedOut = false;
    };
    virtual FocusLookUp lookUpFocusedElement(qint64 processId) = 0;
    // A focused element whose role its application did not tell in time may
    // be a password field: the first time this is called for it, its role is
    // asked again without waiting. True while that answer is awaited; once
    // it comes, the element with its role replaces it among the known
    // focuses (focusSequence() grows), and when none comes, it stays untold.
    bool isRoleBeingAskedAgain(const AccessibleElement &element);
    // Whether the focus of the process is still being looked for in a window
    // it just brought forward without announcing a focus there (a toolkit
    // that publishes that window's elements only later), or in its active
    // window after a look-up found none; focusSearchEnded() tells when the
    // search is over, found or not.
    bool isSearchingFocusOf(qint64 processId) const { return processId != 0 && m_searchedProcess == processId; }
    // The longest one such search lasts: a window opened on a busy desktop
    // may publish its elements seconds after it became active.
    static constexpr std::chrono::milliseconds focusSearchLimit {10000};
    // Grows with every change of what the questions above answer: the
    // focuses, the bus, the registered processes and the focus search. An
    // answer made from them holds while it stays the same.
    quint64 changeCount() const { return m_changeCount; }

    // Bounds the caller's reads of caret and text, caret moves and focus
    // look-ups on the main thread while it lasts: each waits at most what is
    // left of the limit (never longer than its own time-out), and none is
    // made once it is spent. For a caller with a deadline of its own.
    class CallBudget final
    {
    public:
        CallBudget(AccessibilityProvider &provider, std::chrono::milliseconds limit);
        ~CallBudget();
        CallBudget(const CallBudget &) = delete;
        CallBudget &operator=(const CallBudget &) = delete;

    private:
        AccessibilityProvider &m_provider;
        std::optional<std::chrono::milliseconds> m_outer;
    };
    // What is left of the caller's budget; none while no budget is set.
    std::optional<std::chrono::milliseconds> callTimeLeft() const;

signals:
    // The desktop signalled something that may have changed the trust;
    // listeners probe isTrusted() again.
    void trustMayHaveChanged();
    void focusedElementChanged();
    void focusSearchEnded();

protected:
    explicit AccessibilityProvider(QObject *parent = nullptr);

    // An element announced that it took the focus (none: trust went, and
    // every known focus with it). One that is not shown, or whose process
    // is outside the active window, moves nothing.
    void setFocusedElement(std::optional<AccessibleElement> element);
    // An element announced that it lost the focus.
    void loseFocus(quint64 identity);
    // A look-up found the process's focused element.
    void takeLookedUpFocus(const AccessibleElement &element);
    // The process left the bus.
    void forgetProcess(qint64 processId);
    // The active window's owner changed to the process.
    virtual void activeWindowProcessChanged(qint64 processId) { Q_UNUSED(processId) }
    void setBusAvailable(bool isAvailable)
    {
        m_isBusAvailable = isAvailable;
        ++m_changeCount;
    }
    void setRegisteredProcesses(QSet<qint64> processIds)
    {
        m_registeredProcesses = std::move(processIds);
        ++m_changeCount;
    }
    // The focus of the process is searched for from now on (0: none's);
    // tells that the search of the one before ended.
    void setSearchedProcess(qint64 processId);
    // Asks the element's application for its role without waiting; answers
    // with tellRole() or tellRoleUntold(), unless the element is forgotten.
    virtual void askRoleAgain(const AccessibleElement &element) = 0;
    // The element, now with its role, replaces the one that had none.
    void tellRole(const AccessibleElement &element);
    void tellRoleUntold(quint64 identity);
    // The clock budgets are reckoned by.
    virtual std::chrono::milliseconds budgetClock() const;

private:
    void learnFocus(const AccessibleElement &element, bool isAnnounced);

    std::optional<AccessibleElement> m_focusedElement;
    QHash<qint64, KnownFocus> m_knownFocuses;
    quint64 m_focusSequence = 0;
    quint64 m_changeCount = 0;
    bool m_isBusAvailable = true;
    QSet<qint64> m_registeredProcesses;
    qint64 m_activeWindowProcess = 0;
    qint64 m_searchedProcess = 0;
    // Elements whose role was asked again, by identity: true while the answer
    // is awaited.
    QHash<quint64, bool> m_roleQuestions;
    // When the caller's budget is spent, on budgetClock().
    std::optional<std::chrono::milliseconds> m_callDeadline;
};
