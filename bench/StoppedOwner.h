#pragma once

#include "MainThreadTurns.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"

#include <QProcess>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

#include <signal.h>

// xclip owning the selection with a text, then stopped: it never answers.
class StoppedOwner
{
public:
    StoppedOwner(const DesktopSession &session, const QString &selection)
    {
        m_xclip.setProcessEnvironment(session.environment());
        m_xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection});
        m_xclip.write("stopped owner's text");
        m_xclip.closeWriteChannel();
        const QString mode = selection == u"clipboard" ? QStringLiteral("clipboard") : QStringLiteral("primary");
        m_owns = waitUntil([&] {
            QProcess reader;
            reader.setProcessEnvironment(session.environment());
            reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), mode});
            waitUntil([&] { return reader.state() == QProcess::NotRunning; });
            return reader.readAllStandardOutput() == "stopped owner's text";
        }) && ::kill(pid_t(m_xclip.processId()), SIGSTOP) == 0;
    }
    ~StoppedOwner()
    {
        ::kill(pid_t(m_xclip.processId()), SIGCONT);
        m_xclip.kill();
        m_xclip.waitForFinished();
    }
    StoppedOwner(const StoppedOwner &) = delete;
    StoppedOwner &operator=(const StoppedOwner &) = delete;

    bool owns() const { return m_owns; }

private:
    QProcess m_xclip;
    bool m_owns = false;
};

// Stopped owners of both selections.
struct StoppedOwners
{
    explicit StoppedOwners(const DesktopSession &session)
        : clipboard(session, QStringLiteral("clipboard"))
        , primary(session, QStringLiteral("primary"))
    { }
    bool own() const { return clipboard.owns() && primary.owns(); }

    StoppedOwner clipboard;
    StoppedOwner primary;
};

// Runs `run` the given number of times, each after `prepare` and beside
// stopped owners of both selections made anew, and reports the main thread's
// longest turn within any run (on the wall clock and in its own CPU time) and
// how many runs `run` found exact. `settle` waits, outside the turns
// measured, for what a run leaves going.
inline void measureTurnsBesideStoppedOwners(
    benchmark::State &state, int runs, const std::function<void()> &prepare, const std::function<bool()> &run,
    const std::function<void()> &settle = [] {})
{
    double longestWall = 0;
    double longestCpu = 0;
    int exact = 0;
    for (auto _ : state) {
        for (int index = 0; index < runs; ++index) {
            prepare();
            const StoppedOwners owners(DesktopSession::shared());
            if (!owners.own()) {
                state.SkipWithError("xclip did not take the selections");
                return;
            }
            MainThreadTurns turns;
            if (run())
                ++exact;
            turns.endTurn();
            longestWall = std::max(longestWall, turns.longestWallMilliseconds());
            longestCpu = std::max(longestCpu, turns.longestCpuMilliseconds());
            settle();
        }
    }
    state.counters["longest_turn_ms"] = longestWall;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["exact"] = exact;
    state.counters["runs"] = runs;
}
