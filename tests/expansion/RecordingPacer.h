#pragma once

#include "expansion/InsertionPacer.h"

#include <QList>

#include <functional>
#include <optional>

// Records the pauses and keeps time by them alone. A run of 1 ms pauses (the
// polls of a wait) is recorded as one pause of their sum.
class RecordingPacer final : public InsertionPacer
{
public:
    void start() override
    {
        m_elapsed = std::chrono::milliseconds(0);
        m_polling = false;
    }
    void pause(std::chrono::milliseconds duration) override
    {
        const bool poll = duration == std::chrono::milliseconds(1);
        if (poll && m_polling)
            ++pauses.last();
        else
            pauses.append(int(duration.count()));
        m_polling = poll;
        m_elapsed += duration;
        if (afterPause)
            afterPause(m_elapsed);
    }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    // While waits on other threads take their time, a wait for a time on
    // this clock lasts that long from now; else no such wait ends by it.
    std::optional<std::chrono::steady_clock::time_point> momentOf(std::chrono::milliseconds elapsed) const override
    {
        if (!waitsTakeTheirTime)
            return std::nullopt;
        return std::chrono::steady_clock::now() + (elapsed - m_elapsed);
    }

    QList<int> pauses;
    bool waitsTakeTheirTime = false;
    // Called at the end of each pause with the time then: the test's
    // application acts while the insertion waits.
    std::function<void(std::chrono::milliseconds)> afterPause;

private:
    std::chrono::milliseconds m_elapsed {0};
    bool m_polling = false;
};
