#include "storage/SnippetStoreSyncHook.h"

namespace {

class NoSyncHook final : public SnippetStoreSyncHook
{
public:
    bool isApplyingRemote(const QUuid &) const override { return false; }
    void enqueueChange(const QUuid &) override { }
    void enqueueDeletion(const QUuid &) override { }
};

} // namespace

SnippetStoreSyncHook &SnippetStoreSyncHook::none()
{
    static NoSyncHook hook;
    return hook;
}
