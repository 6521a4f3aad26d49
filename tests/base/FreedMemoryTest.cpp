#include "base/FreedMemory.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <memory>
#include <thread>

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return -1;
}

// Blocks as large as a refused outside text of ten million characters, made,
// written and freed one after another on a thread other than the main one,
// the way the session bus's threads handle them.
void makeAndFreeTextSizedBlocks()
{
    constexpr std::size_t textBytes = 20 * 1024 * 1024;
    std::thread bus([] {
        for (int block = 0; block < 3; ++block) {
            const auto text = std::make_unique_for_overwrite<char[]>(textBytes);
            std::memset(text.get(), 'x', textBytes);
            volatile char sink = text[textBytes - 1];
            (void)sink;
        }
    });
    bus.join();
}

TEST(FreedMemory, LargeBlocksFreedOnAnotherThreadGoBackToTheSystem)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator holds freed blocks in its quarantine";
#endif
    FreedMemory::mapLargeBlocksApart();
    const long before = residentKilobytes();
    ASSERT_GT(before, 0);
    makeAndFreeTextSizedBlocks();
    // Left alone, glibc keeps every block after the first in the thread's
    // arena: 20 MB more for the rest of the run.
    EXPECT_LT(residentKilobytes() - before, 4 * 1024);
}

} // namespace
