#include "sync/BackgroundDiskSync.h"

#include <condition_variable>
#include <mutex>

#include <unistd.h>

struct BackgroundDiskSync::Queue
{
    SyncCall syncCall;
    std::mutex lock;
    std::condition_variable progressed;
    FailureCall failed;
    // A duplicate of the file's descriptor, owned here, when a sync is due.
    int pending = -1;
    quint64 requested = 0;
    quint64 ended = 0;

    void syncPending()
    {
        std::unique_lock guard(lock);
        // An earlier run took this request's descriptor along with its own.
        if (pending < 0)
            return;
        const int descriptor = std::exchange(pending, -1);
        const quint64 covered = requested;
        const FailureCall tell = failed;
        guard.unlock();
        const bool synced = syncCall(descriptor) == 0;
        const int error = errno;
        ::close(descriptor);
        if (!synced && tell)
            tell(error);
        guard.lock();
        ended = covered;
        progressed.notify_all();
    }
};

BackgroundDiskSync::BackgroundDiskSync(SyncCall syncCall)
    : m_queue(std::make_shared<Queue>())
{
    m_queue->syncCall = std::move(syncCall);
    m_thread.setMaxThreadCount(1);
}

BackgroundDiskSync::~BackgroundDiskSync()
{
    m_thread.waitForDone();
}

void BackgroundDiskSync::setFailureCall(FailureCall failed)
{
    const std::lock_guard guard(m_queue->lock);
    m_queue->failed = std::move(failed);
}

int BackgroundDiskSync::request(int descriptor)
{
    // Its own descriptor of the same file: the writer may close its own.
    const int duplicate = ::dup(descriptor);
    if (duplicate < 0)
        return m_queue->syncCall(descriptor) == 0 ? 0 : errno;
    {
        const std::lock_guard guard(m_queue->lock);
        // Syncing the newest descriptor brings the older one's bytes along.
        if (m_queue->pending >= 0)
            ::close(m_queue->pending);
        m_queue->pending = duplicate;
        ++m_queue->requested;
    }
    m_thread.start([queue = m_queue] { queue->syncPending(); });
    return 0;
}

std::function<void()> BackgroundDiskSync::barrier() const
{
    quint64 target = 0;
    {
        const std::lock_guard guard(m_queue->lock);
        target = m_queue->requested;
    }
    return [queue = m_queue, target] {
        std::unique_lock guard(queue->lock);
        queue->progressed.wait(guard, [&] { return queue->ended >= target; });
    };
}
