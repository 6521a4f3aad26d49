#include "expansion/InsertionHold.h"

#include "expansion/InsertionLogging_p.h"
#include "expansion/InsertionPacer.h"
#include "expansion/MainThreadGate.h"
#include "platform/UserKeyboardHold.h"

#include <algorithm>

using std::chrono::milliseconds;

InsertionHold::InsertionHold(UserKeyboardHold *hold, milliseconds ceiling, InsertionPacer &pacer,
    const QElapsedTimer &clock, const std::function<void()> &afterTaken)
    : m_hold(hold)
    , m_ceiling(ceiling)
    , m_pacer(pacer)
    , m_clock(clock)
    , m_afterTaken(afterTaken)
{ }

void InsertionHold::take()
{
    // Read before the hold starts its own clock: the run's reckoning of the
    // ceiling comes no later than the hold's.
    m_endsAt = m_pacer.elapsed() + m_ceiling;
    const milliseconds takenAt(m_clock.elapsed());
    const UserKeyboardHold::Taken taken = m_hold ? m_hold->take(m_ceiling) : UserKeyboardHold::Taken::unavailable;
    m_held = taken == UserKeyboardHold::Taken::held;
    if (m_held)
        m_heldFrom = takenAt;
    m_deviceGrabbedElsewhere = taken == UserKeyboardHold::Taken::deviceGrabbedElsewhere;
    if (m_held)
        qCDebug(lcTextInserter) << "the user's keyboards are held from" << (m_endsAt - m_ceiling).count() << "ms to"
                                << m_pacer.elapsed().count() << "ms";
    if (m_held && m_afterTaken)
        m_afterTaken();
}

void InsertionHold::noteAnswer(milliseconds took)
{
    m_slowestAnswer = std::max(m_slowestAnswer, took);
}

milliseconds InsertionHold::slowestAnswer(milliseconds least) const
{
    return std::max(least, m_slowestAnswer);
}

bool InsertionHold::lastsFor(milliseconds span) const
{
    return m_held && m_pacer.elapsed() + span + slowestAnswer(roomForTheNextKey) < m_endsAt;
}

std::optional<milliseconds> InsertionHold::timeForASpan() const
{
    if (!m_held)
        return std::nullopt;
    return std::max(milliseconds(0), m_endsAt - m_pacer.elapsed() - slowestAnswer(roomForTheNextKey));
}

void InsertionHold::letGoUnlessHeldFor(milliseconds span, const char *before)
{
    if (!m_held || lastsFor(span))
        return;
    qCInfo(lcTextInserter).noquote() << "the hold of the user's keys ends before" << before << "- near its ceiling";
    letGo();
}

void InsertionHold::letGo()
{
    if (!m_held.exchange(false))
        return;
    const milliseconds asked = m_pacer.elapsed();
    m_hold->release();
    qCDebug(lcTextInserter) << "the user's keyboards are let go from" << asked.count() << "ms to"
                            << m_pacer.elapsed().count() << "ms";
}

void InsertionHold::pause(milliseconds duration)
{
    letGoUnlessHeldFor(duration, "a wait for the application");
    m_pacer.pause(duration);
}

bool InsertionHold::runOnMain(const std::function<void()> &work, milliseconds limit)
{
    const std::optional<milliseconds> left = timeForASpan();
    const std::optional<std::chrono::steady_clock::time_point> due
        = left ? m_pacer.momentOf(m_pacer.elapsed() + *left) : std::nullopt;
    if (!due)
        return runOnMainWithTimeout(work, limit);
    const auto letGoFirst = [this] {
        qCInfo(lcTextInserter) << "the hold of the user's keys ends while the main thread is busy, near its ceiling";
        letGo();
    };
    return runOnMainWithTimeout(work, limit, {}, MainThreadImpatience {*due, letGoFirst});
}
