#include "base/FreshPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

namespace {

long pageFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Memory mapped and never written: every page of it is fresh.
class FreshMapping
{
public:
    explicit FreshMapping(std::size_t pages)
        : m_bytes(pages * std::size_t(sysconf(_SC_PAGESIZE)))
        , m_start(
              static_cast<char *>(mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    { }
    ~FreshMapping() { munmap(m_start, m_bytes); }
    FreshMapping(const FreshMapping &) = delete;
    FreshMapping &operator=(const FreshMapping &) = delete;

    char *start() const { return m_start; }
    char *end() const { return m_start + m_bytes; }

private:
    std::size_t m_bytes;
    char *m_start;
};

// The pages faulted in take no fault when written afterwards, and what was
// written before stays: the range may be one that another thread is
// filling meanwhile.
TEST(FreshPages, FaultsInEveryPageWithoutChangingWhatIsWritten)
{
    const long pageBytes = sysconf(_SC_PAGESIZE);
    constexpr int pages = 64;
    const FreshMapping block(pages);
    ASSERT_NE(block.start(), MAP_FAILED);
    // Half the pages written already, with text that must survive.
    for (int page = 0; page < pages; page += 2)
        std::memset(block.start() + page * pageBytes, 'a' + page % 26, std::size_t(pageBytes));

    ASSERT_TRUE(FreshPages::faultIn(block.start(), block.end()));

    const long faultsBefore = pageFaultsOfThisThread();
    for (int page = 1; page < pages; page += 2)
        block.start()[page * pageBytes] = 'x';
    EXPECT_EQ(pageFaultsOfThisThread() - faultsBefore, 0) << "a page of the range was still to fault in";
    for (int page = 0; page < pages; page += 2) {
        const char *const text = block.start() + page * pageBytes;
        ASSERT_EQ(text[0], 'a' + page % 26) << page;
        ASSERT_EQ(text[pageBytes - 1], 'a' + page % 26) << page;
    }
    EXPECT_EQ(block.start()[pageBytes + 1], 0) << "a fresh page must read as zeros";
}

} // namespace
