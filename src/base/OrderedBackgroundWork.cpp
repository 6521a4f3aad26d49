#include "base/OrderedBackgroundWork.h"

#include <condition_variable>
#include <mutex>

struct OrderedBackgroundWork::Progress
{
    std::mutex lock;
    std::condition_variable advanced;
    quint64 added = 0;
    quint64 done = 0;
};

OrderedBackgroundWork::OrderedBackgroundWork()
    : m_progress(std::make_shared<Progress>())
{
    m_thread.setMaxThreadCount(1);
}

OrderedBackgroundWork::~OrderedBackgroundWork()
{
    m_thread.waitForDone();
}

void OrderedBackgroundWork::add(std::function<void()> step)
{
    // Counted and queued under one lock: a barrier's count then stands for
    // the very steps queued before it, whichever threads gave them.
    const std::lock_guard guard(m_progress->lock);
    ++m_progress->added;
    m_thread.start([progress = m_progress, step = std::move(step)] {
        step();
        const std::lock_guard done(progress->lock);
        ++progress->done;
        progress->advanced.notify_all();
    });
}

std::function<void()> OrderedBackgroundWork::barrier() const
{
    quint64 target = 0;
    {
        const std::lock_guard guard(m_progress->lock);
        target = m_progress->added;
    }
    return [progress = m_progress, target] {
        std::unique_lock guard(progress->lock);
        progress->advanced.wait(guard, [&] { return progress->done >= target; });
    };
}
