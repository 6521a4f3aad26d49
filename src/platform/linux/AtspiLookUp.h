#pragma once

// The bounded reads that look for an application's focused element.

#include <QtGlobal>

#include <chrono>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <atspi/atspi.h>

// The time-out of every element read, also for applications that just
// started. Reads are made on the main thread, which no call may hold longer
// than 50 ms: an application that does not answer in that time is stalled
// or busy, and its answer would come too late to use anyway.
constexpr int atspiElementCallTimeoutMs = 50;

// Every AT-SPI call of a focus look-up gets what is left of the look-up's
// time, so that a slow or hung application cannot hold the caller longer.
class AtspiLookUpBudget final
{
public:
    explicit AtspiLookUpBudget(std::chrono::milliseconds limit)
        : m_deadline(std::chrono::steady_clock::now() + limit)
    { }
    ~AtspiLookUpBudget() { atspi_set_timeout(atspiElementCallTimeoutMs, atspiElementCallTimeoutMs); }
    AtspiLookUpBudget(const AtspiLookUpBudget &) = delete;
    AtspiLookUpBudget &operator=(const AtspiLookUpBudget &) = delete;

    // Sets libatspi's time-out, which holds for every call after, to the
    // time left, for the call about to be made; false when none is left.
    bool limitNextCall() const
    {
        const std::chrono::milliseconds left = timeLeft();
        if (left.count() < 1)
            return false;
        atspi_set_timeout(int(left.count()), int(left.count()));
        return true;
    }
    // A call that failed once the budget was spent got no answer in time.
    bool isSpent() const { return timeLeft().count() < 1; }
    std::chrono::milliseconds timeLeft() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    }

private:
    std::chrono::steady_clock::time_point m_deadline;
};

bool atspiHasState(AtspiAccessible *accessible, AtspiStateType state);
// Reads the state afresh: libatspi may keep states it learnt from events
// that we do not listen to. False when the budget has no time left.
bool atspiHasFreshState(AtspiAccessible *accessible, AtspiStateType state, const AtspiLookUpBudget &budget);
// The process of the element's application, asked of the accessibility bus
// within the budget; 0 when the bus does not tell it in time.
qint64 atspiProcessOf(AtspiAccessible *accessible, const AtspiLookUpBudget &budget);
