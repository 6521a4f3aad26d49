#pragma once

#include "platform/PointerClickMonitor.h"

#include <functional>
#include <memory>

// Hands out monitors the test clicks through; counts the live ones.
class FakePointerClickMonitorFactory
{
public:
    PointerClickMonitorFactory function();

    // A click outside the program, delivered to the live monitor if any.
    void click();

    // Makes the desktop refuse new monitors.
    bool refuses = false;
    int createdCount = 0;
    int liveCount = 0;

private:
    std::function<void()> m_liveHandler;
};
