#include "platform/linux/X11SelectionListings.h"

X11SelectionListings::X11SelectionListings(qsizetype reads)
    : m_unlisted(reads)
{ }

void X11SelectionListings::listed()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_unlisted;
    }
    m_allListed.notify_all();
}

void X11SelectionListings::awaitTheOthers(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    m_allListed.wait_until(lock, until, [this] { return m_unlisted <= 0; });
}
