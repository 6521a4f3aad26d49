#include "expansion/InsertionPacer.h"

#include <algorithm>
#include <thread>

InsertionPacer::~InsertionPacer() = default;

void SteadyInsertionPacer::start()
{
    m_start = std::chrono::steady_clock::now();
    m_deadline = m_start;
}

void SteadyInsertionPacer::pause(std::chrono::milliseconds duration)
{
    m_deadline = std::max(m_deadline + duration, std::chrono::steady_clock::now());
    std::this_thread::sleep_until(m_deadline);
}

std::chrono::milliseconds SteadyInsertionPacer::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
}

std::optional<std::chrono::steady_clock::time_point> SteadyInsertionPacer::momentOf(
    std::chrono::milliseconds elapsed) const
{
    return m_start + elapsed;
}
