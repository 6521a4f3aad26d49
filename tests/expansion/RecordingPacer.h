#pragma once

#include "expansion/InsertionPacer.h"

#include <QList>

// Records the pauses and keeps time by them alone.
class RecordingPacer final : public InsertionPacer
{
public:
    void start() override { m_elapsed = std::chrono::milliseconds(0); }
    void pause(std::chrono::milliseconds duration) override
    {
        pauses.append(int(duration.count()));
        m_elapsed += duration;
    }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }

    QList<int> pauses;

private:
    std::chrono::milliseconds m_elapsed {0};
};
