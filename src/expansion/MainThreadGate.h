#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

// Runs a piece of work on the main thread for a caller on another thread,
// or not at all: when the main thread has not started the work within the
// limit, the work is dropped and will never run. Work that has started is
// waited for to its end, however long it takes.
//
// The limit also passes when a stop of `limitPassed` is requested, for a
// caller that decides the moment itself.
//
// A caller with a deadline of its own before the limit gives `impatience`:
// when the main thread has not started the work at its moment, `then` runs
// on the caller's thread, and the work cannot start until it has returned;
// the wait goes on to the limit.
//
// Returns whether the work ran. Must not be called on the main thread.
struct MainThreadImpatience
{
    std::chrono::steady_clock::time_point at;
    std::function<void()> then;
};
bool runOnMainWithTimeout(const std::function<void()> &work, std::chrono::milliseconds limit,
    std::stop_token limitPassed = {}, const std::optional<MainThreadImpatience> &impatience = std::nullopt);
