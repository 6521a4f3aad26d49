#pragma once

#include "LongTurnProbe.h"

#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

// The longest turn of the main thread's event loop while an object of this
// class lives: both on the wall clock (what the user waits for) and in the
// main thread's own CPU time (which the waits of a busy machine do not add
// to). Construct and read it on the main thread; call endTurn() after work
// started outside the event loop. Every turn's wall time is also counted, to
// a twelfth of its size, for the median and the tail beside the longest.
//
// By default a turn ends as soon as the loop comes round, which keeps the
// loop spinning: GLib then dispatches only its most urgent ready sources,
// and libatspi's bus events never arrive. Where the measured work waits for
// them, give the turns an interval of a millisecond; the loop then sleeps
// in between, and a turn is counted that much longer.
//
// On a busy machine a turn also holds the time the thread waited for a CPU,
// which no code of the program spends: with SchedulerWait::Subtracted the
// longest turn less that wait is kept too, from the kernel's account of the
// thread. Reading it costs a system call a turn, too much for turns that spin.
// That account can miss a wait in which the thread moved to another CPU, so
// the longest turn in which the thread itself blocked (on a lock, or in a
// page fault behind another thread's unmapping) is kept as well: a turn in
// which it never blocked waited for nothing but a CPU, whatever its length.
//
// With VERBATIX_LONG_TURN_PROBE_MS set, a LongTurnProbe of that threshold
// prints where the main thread was in the turns that lasted it.
class MainThreadTurns final
{
public:
    enum class SchedulerWait { Counted, Subtracted };

    explicit MainThreadTurns(std::chrono::milliseconds interval = std::chrono::milliseconds(0),
        SchedulerWait schedulerWait = SchedulerWait::Counted)
    {
        if (schedulerWait == SchedulerWait::Subtracted) {
            m_schedulerAccount = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
            m_waitTurnStart = schedulerWaitNanoseconds();
            m_blocksTurnStart = timesBlocked();
        }
        m_turns.setTimerType(Qt::PreciseTimer);
        m_turns.setInterval(interval);
        QObject::connect(&m_turns, &QTimer::timeout, [this] { endTurn(); });
        if (const char *probeThreshold = std::getenv("VERBATIX_LONG_TURN_PROBE_MS"))
            m_probe = std::make_unique<LongTurnProbe>(std::chrono::milliseconds(std::atoi(probeThreshold)));
        m_wall.start();
        m_cpuTurnStart = threadCpuNanoseconds();
        m_turns.start();
    }

    void endTurn()
    {
        const qint64 wall = m_wall.nsecsElapsed();
        m_longestWall = std::max(m_longestWall, wall);
        ++m_wallTurns[binOf(wall)];
        ++m_turnCount;
        if (m_probe)
            m_probe->turnEnded();
        m_wall.restart();
        const qint64 now = threadCpuNanoseconds();
        m_longestCpu = std::max(m_longestCpu, now - m_cpuTurnStart);
        m_cpuTurnStart = now;
        if (m_schedulerAccount >= 0) {
            const qint64 waited = schedulerWaitNanoseconds();
            m_longestLessWait = std::max(m_longestLessWait, wall - (waited - m_waitTurnStart));
            m_waitTurnStart = waited;
            const long blocks = timesBlocked();
            if (blocks != m_blocksTurnStart)
                m_longestBlocked = std::max(m_longestBlocked, wall);
            m_blocksTurnStart = blocks;
        }
    }

    ~MainThreadTurns()
    {
        if (m_schedulerAccount >= 0)
            close(m_schedulerAccount);
    }
    MainThreadTurns(const MainThreadTurns &) = delete;
    MainThreadTurns &operator=(const MainThreadTurns &) = delete;

    double longestWallMilliseconds() const { return double(m_longestWall) / 1e6; }
    double longestCpuMilliseconds() const { return double(m_longestCpu) / 1e6; }
    // The longest turn less the time the thread waited for a CPU in it; 0
    // unless the wait is subtracted.
    double longestLessSchedulerWaitMilliseconds() const { return double(m_longestLessWait) / 1e6; }
    // The longest turn on the wall clock in which the thread blocked; 0
    // unless the wait is subtracted.
    double longestBlockedWallMilliseconds() const { return double(m_longestBlocked) / 1e6; }
    qint64 longestCpuNanoseconds() const { return m_longestCpu; }
    qint64 turnCount() const { return m_turnCount; }

    // The wall time that this fraction of the turns (0.5 for the median)
    // took at most, rounded up to its bin's end.
    double wallPercentileMilliseconds(double fraction) const
    {
        qint64 counted = 0;
        for (size_t bin = 0; bin < m_wallTurns.size(); ++bin) {
            counted += m_wallTurns[bin];
            if (double(counted) >= fraction * double(m_turnCount))
                return std::min(std::exp2(double(bin + 1) / binsPerDoubling) / 1e6, longestWallMilliseconds());
        }
        return longestWallMilliseconds();
    }

    // How many turns took longer than this on the wall clock, to a bin.
    qint64 wallTurnsOver(double milliseconds) const
    {
        qint64 over = 0;
        for (size_t bin = binOf(qint64(milliseconds * 1e6)) + 1; bin < m_wallTurns.size(); ++bin)
            over += m_wallTurns[bin];
        return over;
    }

    static qint64 threadCpuNanoseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

private:
    static constexpr int binsPerDoubling = 12;

    // The thread's time spent runnable but waiting for a CPU, the second
    // figure of its scheduler account.
    qint64 schedulerWaitNanoseconds() const
    {
        char text[96] {};
        const ssize_t length = pread(m_schedulerAccount, text, sizeof text - 1, 0);
        long long running = 0;
        long long waiting = 0;
        if (length <= 0 || std::sscanf(text, "%lld %lld", &running, &waiting) != 2)
            return 0;
        return waiting;
    }

    // How often the thread has given up its CPU of itself so far.
    static long timesBlocked()
    {
        rusage usage {};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    }

    // Bins of nanoseconds growing by a twelfth of a doubling each.
    static size_t binOf(qint64 nanoseconds)
    {
        return size_t(std::log2(double(std::max<qint64>(nanoseconds, 1))) * binsPerDoubling);
    }

    QTimer m_turns;
    std::array<qint64, 64 * binsPerDoubling> m_wallTurns {};
    qint64 m_turnCount = 0;
    QElapsedTimer m_wall;
    qint64 m_cpuTurnStart = 0;
    qint64 m_longestWall = 0;
    qint64 m_longestCpu = 0;
    int m_schedulerAccount = -1;
    qint64 m_waitTurnStart = 0;
    qint64 m_longestLessWait = 0;
    long m_blocksTurnStart = 0;
    qint64 m_longestBlocked = 0;
    std::unique_ptr<LongTurnProbe> m_probe;
};
