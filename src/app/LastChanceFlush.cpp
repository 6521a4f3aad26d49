#include "app/LastChanceFlush.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

std::mutex armedLock;
std::function<void()> armed;

void runAtExit()
{
    LastChanceFlush::runOnce();
}

} // namespace

namespace LastChanceFlush {

void arm(std::function<void()> flush)
{
    [[maybe_unused]] static const bool registered = std::atexit(runAtExit) == 0;
    const std::lock_guard lock(armedLock);
    armed = std::move(flush);
}

void runOnce()
{
    std::function<void()> flush;
    {
        const std::lock_guard lock(armedLock);
        flush = std::exchange(armed, nullptr);
    }
    if (flush)
        flush();
}

} // namespace LastChanceFlush
