#pragma once

#include <QtGlobal>

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Tells what the main thread was doing in its long turns: a thread of its own
// interrupts the main thread once a turn has lasted the threshold, and again
// every quarter of it while the turn lasts, and keeps the main thread's stack
// of the last interruption. At its end it prints each long turn's length and
// that stack, a frame a line as module+offset (resolve ours with addr2line),
// to standard error. For finding a cause, not for figures: the interruptions
// cost the main thread a little. Made and told of turns on the main thread;
// one at a time.
class LongTurnProbe final
{
public:
    explicit LongTurnProbe(std::chrono::milliseconds threshold)
        : m_threshold(threshold)
        , m_mainThread(pid_t(::syscall(SYS_gettid)))
    {
        // backtrace() loads its unwinder on its first use, which a signal
        // handler must not do.
        std::array<void *, 4> warmUp {};
        backtrace(warmUp.data(), int(warmUp.size()));
        struct sigaction action = {};
        action.sa_handler = [](int) { s_depth.store(backtrace(s_frames.data(), int(s_frames.size()))); };
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, &m_previous);
        m_turnStart.store(now());
        m_watch = std::thread([this] { watch(); });
    }
    ~LongTurnProbe()
    {
        {
            const std::lock_guard held(m_lock);
            m_isEnding = true;
        }
        m_ending.notify_one();
        m_watch.join();
        sigaction(SIGPROF, &m_previous, nullptr);
        for (const std::string &turn : m_longTurns)
            std::fputs(turn.c_str(), stderr);
    }
    LongTurnProbe(const LongTurnProbe &) = delete;
    LongTurnProbe &operator=(const LongTurnProbe &) = delete;

    void turnEnded()
    {
        // Taken first, so that an interruption under way is kept for this turn.
        const std::lock_guard held(m_lock);
        const qint64 start = m_turnStart.exchange(now());
        const qint64 length = now() - start;
        if (length >= qint64(m_threshold.count()) * 1000000 && !m_lastStack.empty())
            m_longTurns.push_back(
                "long turn of " + std::to_string(double(length) / 1e6) + " ms, last seen in:\n" + m_lastStack);
        m_lastStack.clear();
    }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void watch()
    {
        const auto step = m_threshold / 4;
        std::unique_lock held(m_lock);
        while (!m_ending.wait_for(held, step, [this] { return m_isEnding; })) {
            const qint64 start = m_turnStart.load();
            if (now() - start < qint64(m_threshold.count()) * 1000000)
                continue;
            s_depth.store(-1);
            ::syscall(SYS_tgkill, ::getpid(), m_mainThread, SIGPROF);
            for (int wait = 0; wait < 1000 && s_depth.load() < 0; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            // The turn may have ended meanwhile: the stack is of a later one.
            if (m_turnStart.load() == start && s_depth.load() > 0)
                m_lastStack = describe(s_depth.load());
        }
    }

    static std::string describe(int depth)
    {
        std::string text;
        for (int frame = 0; frame < depth; ++frame) {
            Dl_info info {};
            char line[512];
            if (dladdr(s_frames[size_t(frame)], &info) && info.dli_fname) {
                std::snprintf(line, sizeof line, "  %s+0x%zx %s\n", info.dli_fname,
                    size_t(static_cast<char *>(s_frames[size_t(frame)]) - static_cast<char *>(info.dli_fbase)),
                    info.dli_sname ? info.dli_sname : "");
            } else {
                std::snprintf(line, sizeof line, "  %p\n", s_frames[size_t(frame)]);
            }
            text += line;
        }
        return text;
    }

    static inline std::array<void *, 64> s_frames {};
    static inline std::atomic<int> s_depth {0};

    std::chrono::milliseconds m_threshold;
    pid_t m_mainThread;
    struct sigaction m_previous = {};
    std::atomic<qint64> m_turnStart {0};
    std::mutex m_lock;
    std::condition_variable m_ending;
    bool m_isEnding = false;
    std::string m_lastStack;
    std::vector<std::string> m_longTurns;
    std::thread m_watch;
};
