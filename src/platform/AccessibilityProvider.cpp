#include "platform/AccessibilityProvider.h"

#include "base/OwnProcess.h"

#include <algorithm>
#include <utility>

AccessibilityProvider::AccessibilityProvider(QObject *parent)
    : QObject(parent)
{ }

AccessibilityProvider::~AccessibilityProvider() = default;

// A budget within another ends no later than the outer one.
AccessibilityProvider::CallBudget::CallBudget(AccessibilityProvider &provider, std::chrono::milliseconds limit)
    : m_provider(provider)
    , m_outer(provider.m_callDeadline)
{
    const std::chrono::milliseconds deadline = provider.budgetClock() + limit;
    provider.m_callDeadline = m_outer ? std::min(*m_outer, deadline) : deadline;
}

AccessibilityProvider::CallBudget::~CallBudget()
{
    m_provider.m_callDeadline = m_outer;
}

std::optional<std::chrono::milliseconds> AccessibilityProvider::callTimeLeft() const
{
    if (!m_callDeadline)
        return std::nullopt;
    return std::max(std::chrono::milliseconds(0), *m_callDeadline - budgetClock());
}

std::chrono::milliseconds AccessibilityProvider::budgetClock() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<AccessibilityProvider::KnownFocus> AccessibilityProvider::knownFocusOf(qint64 processId) const
{
    const auto known = m_knownFocuses.constFind(processId);
    if (known == m_knownFocuses.cend())
        return std::nullopt;
    return *known;
}

void AccessibilityProvider::setFocusedElement(std::optional<AccessibleElement> element)
{
    // The typing focus belongs to the active, visible window: a clipboard
    // manager announces focus on its hidden list at every copy.
    if (element && (!element->isShown() || isOutsideActiveWindow(element->processId())))
        return;
    ++m_changeCount;
    if (!element) {
        m_knownFocuses.clear();
        m_roleQuestions.clear();
        if (std::exchange(m_focusedElement, std::nullopt))
            emit focusedElementChanged();
        return;
    }
    learnFocus(*element, true);
}

void AccessibilityProvider::setActiveWindowProcess(qint64 processId)
{
    if (std::exchange(m_activeWindowProcess, processId) != processId)
        activeWindowProcessChanged(processId);
}

// A window's process id is the one its client sets, seen from inside the
// client's process namespace, and an application may announce its focus
// from another process than the one that made its windows: a sandboxed
// application's window names a process the accessibility bus does not know.
// The announcer is known to be outside only when the active window names
// another process that the bus does know, so that no such application is
// ever cut off from its own focus. Our own announcements are kept: our
// windows never stand for another application's focus anyway.
bool AccessibilityProvider::isOutsideActiveWindow(qint64 processId) const
{
    return m_activeWindowProcess != 0 && processId != 0 && processId != m_activeWindowProcess
        && processId != ownProcessId() && isRegisteredProcess(m_activeWindowProcess);
}

void AccessibilityProvider::takeLookedUpFocus(const AccessibleElement &element)
{
    learnFocus(element, false);
}

void AccessibilityProvider::learnFocus(const AccessibleElement &element, bool isAnnounced)
{
    ++m_changeCount;
    // A new sighting is read afresh: an untold role is asked again.
    m_roleQuestions.remove(element.identity());
    const quint64 sequence = ++m_focusSequence;
    KnownFocus &known = m_knownFocuses[element.processId()];
    known.element = element;
    known.learntAt = sequence;
    if (isAnnounced)
        known.announcedAt = sequence;
    known.isHeld = true;
    // The same element seen again with its role told at last is news too.
    const bool unchanged = m_focusedElement && m_focusedElement->identity() == element.identity()
        && m_focusedElement->role() == element.role();
    m_focusedElement = element;
    if (!unchanged)
        emit focusedElementChanged();
}

void AccessibilityProvider::loseFocus(quint64 identity)
{
    ++m_changeCount;
    ++m_focusSequence;
    for (KnownFocus &known : m_knownFocuses) {
        if (known.element.identity() == identity)
            known.isHeld = false;
    }
    if (m_focusedElement && m_focusedElement->identity() == identity) {
        m_focusedElement.reset();
        emit focusedElementChanged();
    }
}

void AccessibilityProvider::forgetProcess(qint64 processId)
{
    ++m_changeCount;
    ++m_focusSequence;
    m_knownFocuses.remove(processId);
    if (m_focusedElement && m_focusedElement->processId() == processId) {
        m_focusedElement.reset();
        emit focusedElementChanged();
    }
}

void AccessibilityProvider::setSearchedProcess(qint64 processId)
{
    ++m_changeCount;
    const qint64 previous = std::exchange(m_searchedProcess, processId);
    if (previous != 0 && previous != processId)
        emit focusSearchEnded();
}

bool AccessibilityProvider::isRoleBeingAskedAgain(const AccessibleElement &element)
{
    if (element.isRoleTold())
        return false;
    const auto asked = m_roleQuestions.constFind(element.identity());
    if (asked != m_roleQuestions.cend())
        return *asked;
    m_roleQuestions.insert(element.identity(), true);
    askRoleAgain(element);
    // The answer may have come at once.
    return m_roleQuestions.value(element.identity());
}

void AccessibilityProvider::tellRole(const AccessibleElement &element)
{
    if (!m_roleQuestions.value(element.identity()))
        return;
    m_roleQuestions.insert(element.identity(), false);
    ++m_changeCount;
    ++m_focusSequence;
    for (KnownFocus &known : m_knownFocuses) {
        if (known.element.identity() == element.identity())
            known.element = element;
    }
    // Listeners hear of the focused element again once its role is told: a
    // focus event's look-up may have run out of time before it.
    if (m_focusedElement && m_focusedElement->identity() == element.identity()) {
        const bool roleChanged = m_focusedElement->role() != element.role();
        m_focusedElement = element;
        if (roleChanged)
            emit focusedElementChanged();
    }
}

void AccessibilityProvider::tellRoleUntold(quint64 identity)
{
    if (!m_roleQuestions.value(identity))
        return;
    m_roleQuestions.insert(identity, false);
    ++m_changeCount;
    ++m_focusSequence;
}
