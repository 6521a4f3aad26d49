#pragma once

#include <chrono>
#include <functional>

// Runs the event loop until `condition` holds or `timeout`, stretched by the
// suite's time scale (TestTimeScale.h), passes; returns whether it held. For
// tests that wait on other processes or the display, never a fixed sleep.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
