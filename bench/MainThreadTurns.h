#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

// The longest turn of the main thread's event loop while an object of this
// class lives: both on the wall clock (what the user waits for) and in the
// main thread's own CPU time (which the waits of a busy machine do not add
// to). Construct and read it on the main thread; call endTurn() after work
// started outside the event loop.
class MainThreadTurns final
{
public:
    MainThreadTurns()
    {
        m_turns.setInterval(0);
        QObject::connect(&m_turns, &QTimer::timeout, [this] { endTurn(); });
        m_wall.start();
        m_cpuTurnStart = threadCpuNanoseconds();
        m_turns.start();
    }

    void endTurn()
    {
        m_longestWall = std::max(m_longestWall, m_wall.nsecsElapsed());
        m_wall.restart();
        const qint64 now = threadCpuNanoseconds();
        m_longestCpu = std::max(m_longestCpu, now - m_cpuTurnStart);
        m_cpuTurnStart = now;
    }

    double longestWallMilliseconds() const { return double(m_longestWall) / 1e6; }
    double longestCpuMilliseconds() const { return double(m_longestCpu) / 1e6; }
    qint64 longestCpuNanoseconds() const { return m_longestCpu; }

    static qint64 threadCpuNanoseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

private:
    QTimer m_turns;
    QElapsedTimer m_wall;
    qint64 m_cpuTurnStart = 0;
    qint64 m_longestWall = 0;
    qint64 m_longestCpu = 0;
};
