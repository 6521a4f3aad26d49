#include "base/FreshPages.h"

#include <QThreadPool>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Pages faulted in per call: the system holds the program's map of its
// memory for reading while it faults them in, and a thread that maps or
// unmaps memory (the main thread growing its heap among them) waits.
constexpr std::uintptr_t pagesPerCall = 16;

} // namespace

namespace FreshPages {

bool faultIn(const void *begin, const void *end)
{
#if defined(MADV_POPULATE_WRITE)
    const auto pageBytes = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::uintptr_t page = (reinterpret_cast<std::uintptr_t>(begin) + pageBytes - 1) / pageBytes * pageBytes;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / pageBytes * pageBytes;
    while (page < last) {
        const std::uintptr_t bytes = std::min(last - page, pagesPerCall * pageBytes);
        if (madvise(reinterpret_cast<void *>(page), bytes, MADV_POPULATE_WRITE) != 0)
            return false;
        page += bytes;
    }
    return true;
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
    return false;
#endif
}

void faultInBackground(const void *begin, const void *end)
{
    QThreadPool::globalInstance()->start([begin, end] { faultIn(begin, end); });
}

} // namespace FreshPages
