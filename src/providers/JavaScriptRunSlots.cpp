#include "providers/JavaScriptRunSlots.h"

#include <algorithm>

JavaScriptRunSlots::JavaScriptRunSlots(int capacity)
    : m_available(capacity)
{ }

JavaScriptRunSlots &JavaScriptRunSlots::processWide()
{
    static JavaScriptRunSlots instance(4);
    return instance;
}

JavaScriptRunSlots::Ticket JavaScriptRunSlots::acquire(std::function<void()> granted)
{
    const Ticket ticket = m_nextTicket++;
    if (m_available > 0) {
        --m_available;
        granted();
    } else {
        m_waiters.push_back({ticket, std::move(granted)});
    }
    return ticket;
}

void JavaScriptRunSlots::withdraw(Ticket ticket)
{
    std::erase_if(m_waiters, [ticket](const Waiter &waiter) { return waiter.ticket == ticket; });
}

void JavaScriptRunSlots::release()
{
    if (m_waiters.empty()) {
        ++m_available;
        return;
    }
    // The slot passes straight to the next run, so it cannot be taken by a
    // newcomer in between.
    const auto granted = std::move(m_waiters.front().granted);
    m_waiters.pop_front();
    granted();
}
