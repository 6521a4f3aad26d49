#include "expansion/PasteFetchWatch.h"

PasteFetchWatch::PasteFetchWatch(const Pasteboard &pasteboard, QList<Pasteboard::Selection> selections,
    std::chrono::milliseconds now, quint64 expectedReads)
    : m_pasteboard(pasteboard)
    , m_selections(std::move(selections))
    , m_seen(fetchesNow())
    , m_lastRequestAt(now)
    , m_startedAt(now)
    , m_expectedReads(expectedReads)
{ }

bool PasteFetchWatch::isDone(std::chrono::milliseconds now)
{
    if (const Pasteboard::Fetches fetches = fetchesNow(); fetches != m_seen) {
        m_seen = fetches;
        m_lastRequestAt = now;
    }
    const bool readAsOften = m_seen.answered >= m_expectedReads || now - m_startedAt >= expectedReadsWithin;
    return wasFetched() && !isServing() && readAsOften && now - m_lastRequestAt >= quiet;
}

Pasteboard::Fetches PasteFetchWatch::fetchesNow() const
{
    Pasteboard::Fetches total;
    for (const Pasteboard::Selection selection : m_selections) {
        const Pasteboard::Fetches fetches = m_pasteboard.fetches(selection);
        total.begun += fetches.begun;
        total.answered += fetches.answered;
    }
    return total;
}
