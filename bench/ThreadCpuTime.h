#pragma once

// The CPU time, kernel included, that another process's threads have spent,
// from each thread's own count of its time on a CPU (/proc/<pid>/task/<tid>/
// schedstat, in nanoseconds). A sum over the threads that run now would drop
// whenever one ends; here each thread keeps what it was last seen to have
// spent, read again every 50 ms on a thread of the meter's own, so that the
// sum only grows and a thread that ends loses at most its last 50 ms. A
// thread id used again (its count starts below the last one seen) counts
// as a new thread.

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

class ThreadCpuTime
{
public:
    explicit ThreadCpuTime(qint64 processId)
        : m_processId(processId)
    {
        sample();
        m_sampler = std::thread([this] {
            std::unique_lock lock(m_stopLock);
            while (!m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopping; }))
                sample();
        });
    }

    ~ThreadCpuTime()
    {
        {
            const std::lock_guard lock(m_stopLock);
            m_stopping = true;
        }
        m_stop.notify_one();
        m_sampler.join();
    }

    ThreadCpuTime(const ThreadCpuTime &) = delete;
    ThreadCpuTime &operator=(const ThreadCpuTime &) = delete;

    // Whether the main thread's count can be read.
    bool isValid() const { return threadNanoseconds(m_processId) >= 0; }

    // Every thread seen so far, read now.
    double milliseconds()
    {
        sample();
        const std::lock_guard lock(m_lock);
        qint64 total = m_ended;
        for (const auto &[thread, nanoseconds] : m_seen)
            total += nanoseconds;
        return double(total) / 1e6;
    }

    // The main thread's (its id is the process's), read now.
    double mainThreadMilliseconds()
    {
        sample();
        const std::lock_guard lock(m_lock);
        const auto main = m_seen.find(m_processId);
        return main == m_seen.end() ? 0 : double(main->second) / 1e6;
    }

private:
    // -1 where the thread has gone.
    qint64 threadNanoseconds(qint64 threadId) const
    {
        QFile schedule(QStringLiteral("/proc/%1/task/%2/schedstat").arg(m_processId).arg(threadId));
        if (!schedule.open(QIODevice::ReadOnly))
            return -1;
        bool isNumber = false;
        const qint64 value = schedule.readAll().split(' ').constFirst().toLongLong(&isNumber);
        return isNumber ? value : -1;
    }

    // Under the lock throughout: two samples read at once must not be
    // merged out of order.
    void sample()
    {
        const std::lock_guard lock(m_lock);
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(m_processId));
        for (const QString &thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const qint64 threadId = thread.toLongLong();
            const qint64 nanoseconds = threadNanoseconds(threadId);
            if (nanoseconds < 0)
                continue;
            qint64 &seen = m_seen[threadId];
            if (nanoseconds < seen)
                m_ended += seen;
            seen = nanoseconds;
        }
    }

    qint64 m_processId;
    std::mutex m_lock;
    std::mutex m_stopLock;
    std::condition_variable m_stop;
    bool m_stopping = false;
    // The last count of every thread seen, by id, and what threads whose
    // ids were used again had spent.
    std::map<qint64, qint64> m_seen;
    qint64 m_ended = 0;
    std::thread m_sampler;
};
