#pragma once

#include "platform/UserKeyboardHold.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// A hold that answers as told and holds nothing: the test plays the user,
// typing at release what it typed meanwhile. Like the real hold, it ends on
// its own once its ceiling has passed, by the clock the test gives it; the
// test says when time passes (timePasses()).
class FakeUserKeyboardHold final : public UserKeyboardHold
{
public:
    Taken take(std::chrono::milliseconds ceiling) override;
    void release() override;

    // The test's clock has reached `now`: a hold whose ceiling has passed
    // ends, as the real one does on its own thread.
    void timePasses(std::chrono::milliseconds now);

    // What take() answers.
    Taken answer = Taken::held;
    std::atomic<bool> isHeld = false;
    std::atomic<int> takeCount = 0;
    // How many holds ended at their ceiling rather than at release().
    std::atomic<int> ceilingsReached = 0;
    // The time the ceiling is reckoned from; without one the hold never
    // reaches its ceiling.
    std::function<std::chrono::milliseconds()> clock;
    // Called when a hold is taken, and when it ends: the test's user types
    // what it typed meanwhile.
    std::function<void()> onTaken;
    std::function<void()> onReleased;

private:
    void end();

    std::mutex m_mutex;
    std::optional<std::chrono::milliseconds> m_deadline;
};
