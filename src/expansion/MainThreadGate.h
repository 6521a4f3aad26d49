#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

// Runs a piece of work on the main thread for a caller on another thread,
// or not at all: when the main thread has not started the work within the
// limit, the work is dropped and will never run. Work that has started is
// waited for to its end, however long it takes.
//
// The limit also passes when a stop of `limitPassed` is requested, for a
// caller that decides the moment itself.
//
// Returns whether the work ran. Must not be called on the main thread.
bool runOnMainWithTimeout(
    const std::function<void()> &work, std::chrono::milliseconds limit, std::stop_token limitPassed = {});
