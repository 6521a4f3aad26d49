#pragma once

#include <QUuid>

#include <functional>

// The store's one way to the sync service's outbox. The store calls it only
// while sync is switched on, and never for an id the sync service is
// writing into the store at that moment.
class SnippetStoreSyncHook
{
public:
    virtual ~SnippetStoreSyncHook() = default;

    // Whether the sync service is applying a fetched change of this id now.
    virtual bool isApplyingRemote(const QUuid &id) const = 0;
    // Record that the snippet or group changed, or was deleted, so that it
    // is uploaded later; failures are the sync service's to report.
    virtual void enqueueChange(const QUuid &id) = 0;
    virtual void enqueueDeletion(const QUuid &id) = 0;
    // A call that returns once the entries queued so far are on the disk. The
    // library's write runs it first, off the main thread: a change must not
    // stand in the library files while its entry could still be lost.
    virtual std::function<void()> queuedChangesOnDisk()
    {
        return [] {};
    }

    // A hook that records nothing, until the sync service is wired in.
    static SnippetStoreSyncHook &none();
};
