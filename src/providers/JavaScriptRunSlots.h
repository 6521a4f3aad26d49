#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>

// Admits a bounded number of script runs at once; further runs wait in order
// of arrival. Nothing blocks: a waiting run is called back when a slot frees.
// Main thread only.
class JavaScriptRunSlots final
{
public:
    using Ticket = quint64;

    explicit JavaScriptRunSlots(int capacity);
    JavaScriptRunSlots(const JavaScriptRunSlots &) = delete;
    JavaScriptRunSlots &operator=(const JavaScriptRunSlots &) = delete;

    // The application's limit of 4 runs in flight.
    static JavaScriptRunSlots &processWide();

    // Takes a slot for the caller and calls `granted` — at once when one is
    // free, else when one is released. The ticket withdraws the wait.
    Ticket acquire(std::function<void()> granted);
    // Drops a wait that has not been granted; a granted ticket is ignored.
    void withdraw(Ticket ticket);
    // Gives back a granted slot, handing it to the longest waiter.
    void release();

    int available() const { return m_available; }
    int waiting() const { return int(m_waiters.size()); }

private:
    struct Waiter
    {
        Ticket ticket;
        std::function<void()> granted;
    };

    int m_available;
    Ticket m_nextTicket = 0;
    std::deque<Waiter> m_waiters;
};
