#pragma once

#include "platform/UserKeyboardHold.h"

#include <atomic>
#include <functional>

// A hold that answers as told and holds nothing: the test plays the user,
// typing at release what it typed meanwhile.
class FakeUserKeyboardHold final : public UserKeyboardHold
{
public:
    Taken take(std::chrono::milliseconds ceiling) override;
    void release() override;

    // What take() answers.
    Taken answer = Taken::held;
    std::atomic<bool> isHeld = false;
    std::atomic<int> takeCount = 0;
    // Called when a hold is taken, and when it ends: the test's user types
    // what it typed meanwhile.
    std::function<void()> onTaken;
    std::function<void()> onReleased;
};
