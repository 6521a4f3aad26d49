#pragma once

#include <chrono>
#include <functional>

// The monotonic clock the shortcut monitors debounce with; tests pass their own.
using HotkeyClock = std::function<std::chrono::steady_clock::time_point()>;

inline std::chrono::steady_clock::time_point hotkeyClockNow()
{
    return std::chrono::steady_clock::now();
}
