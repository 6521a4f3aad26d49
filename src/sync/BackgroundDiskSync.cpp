#include "sync/BackgroundDiskSync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

bool sameFile(int first, int second)
{
    struct stat a = {};
    struct stat b = {};
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

struct BackgroundDiskSync::Queue
{
    SyncCall syncCall;
    std::mutex lock;
    FailureCall failed;
    // Duplicates of the descriptors of the files due a sync, owned here, at
    // most one a file, in the order of their files' latest requests.
    std::vector<int> pending;

    void syncPending()
    {
        std::unique_lock guard(lock);
        // An earlier run took this request's descriptors along with its own.
        if (pending.empty())
            return;
        const std::vector<int> descriptors = std::exchange(pending, {});
        const FailureCall tell = failed;
        guard.unlock();
        for (const int descriptor : descriptors) {
            const bool synced = syncCall(descriptor) == 0;
            const int error = errno;
            ::close(descriptor);
            if (!synced && tell)
                tell(error);
        }
    }
};

BackgroundDiskSync::BackgroundDiskSync(SyncCall syncCall)
    : m_queue(std::make_shared<Queue>())
{
    m_queue->syncCall = std::move(syncCall);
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
        // Syncing the newest descriptor of a file brings the older one's
        // bytes along; it goes last, after the files written before it.
        const auto older = std::find_if(m_queue->pending.begin(), m_queue->pending.end(),
            [duplicate](int pending) { return sameFile(pending, duplicate); });
        if (older != m_queue->pending.end()) {
            ::close(*older);
            m_queue->pending.erase(older);
        }
        m_queue->pending.push_back(duplicate);
    }
    m_work.add([queue = m_queue] { queue->syncPending(); });
    return 0;
}

std::function<void()> BackgroundDiskSync::barrier() const
{
    return m_work.barrier();
}
