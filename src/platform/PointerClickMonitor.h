#pragma once

#include <functional>
#include <memory>

// Watches mouse-button presses anywhere on the desktop, outside this
// program's own windows, for as long as the monitor object exists. The wheel
// does not count as a click. The handler runs on the main thread.
class PointerClickMonitor
{
public:
    virtual ~PointerClickMonitor() = default;
};

// Starts a monitor; returns null when the desktop refuses one (no display,
// no recording extension).
using PointerClickMonitorFactory = std::function<std::unique_ptr<PointerClickMonitor>(std::function<void()> onClick)>;
