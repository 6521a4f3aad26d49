#include "platform/fake/FakeUserKeyboardHold.h"

UserKeyboardHold::Taken FakeUserKeyboardHold::take(std::chrono::milliseconds)
{
    ++takeCount;
    isHeld = answer == Taken::held;
    if (isHeld && onTaken)
        onTaken();
    return answer;
}

void FakeUserKeyboardHold::release()
{
    if (isHeld.exchange(false) && onReleased)
        onReleased();
}
