#pragma once

#include "base/OrderedBackgroundWork.h"

#include <functional>
#include <memory>

// Brings the bytes written to files down to the disk on a thread of its
// own, so that whoever wrote them never waits for the disk. The files are
// synced in the order they were last written; requests for one file that
// pile up while a sync runs are served by one sync of the newest. Whatever
// must not reach the disk ahead of them waits for a barrier first.
class BackgroundDiskSync final
{
public:
    // Gives the file's data to the disk, as fdatasync(2) does: 0, or -1 with errno.
    using SyncCall = std::function<int(int descriptor)>;
    // Told on the sync's thread, with errno, when written bytes could not
    // reach the disk.
    using FailureCall = std::function<void(int error)>;

    explicit BackgroundDiskSync(SyncCall syncCall);
    BackgroundDiskSync(const BackgroundDiskSync &) = delete;
    BackgroundDiskSync &operator=(const BackgroundDiskSync &) = delete;

    void setFailureCall(FailureCall failed);
    // Asks for what has been written to the open file (or folder) so far to
    // reach the disk; the file may be closed at once. With no descriptor to spare the
    // sync runs here instead: then errno when it failed. Otherwise 0.
    [[nodiscard]] int request(int descriptor);
    // Returns, on any thread, once every request made before this call has
    // ended, reached the disk or failed; it may outlive this object.
    std::function<void()> barrier() const;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    // Its end waits for the syncs asked for.
    OrderedBackgroundWork m_work;
};
