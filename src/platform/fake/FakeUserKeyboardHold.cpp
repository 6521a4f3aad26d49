#include "platform/fake/FakeUserKeyboardHold.h"

UserKeyboardHold::Taken FakeUserKeyboardHold::take(std::chrono::milliseconds ceiling)
{
    ++takeCount;
    isHeld = answer == Taken::held;
    {
        const std::lock_guard lock(m_mutex);
        m_deadline.reset();
        if (isHeld && clock)
            m_deadline = clock() + ceiling;
    }
    if (isHeld && onTaken)
        onTaken();
    return answer;
}

void FakeUserKeyboardHold::release()
{
    end();
}

void FakeUserKeyboardHold::timePasses(std::chrono::milliseconds now)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!isHeld || !m_deadline || now < *m_deadline)
            return;
    }
    ++ceilingsReached;
    end();
}

void FakeUserKeyboardHold::end()
{
    {
        const std::lock_guard lock(m_mutex);
        m_deadline.reset();
    }
    if (isHeld.exchange(false) && onReleased)
        onReleased();
}
