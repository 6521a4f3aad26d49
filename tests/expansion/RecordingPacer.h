#pragma once

#include "expansion/InsertionPacer.h"

#include <QList>

#include <functional>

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

    QList<int> pauses;
    // Called at the end of each pause with the time then: the test's
    // application acts while the insertion waits.
    std::function<void(std::chrono::milliseconds)> afterPause;

private:
    std::chrono::milliseconds m_elapsed {0};
    bool m_polling = false;
};
