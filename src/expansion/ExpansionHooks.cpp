#include "expansion/ClipboardHistoryPause.h"
#include "expansion/ExpansionNotifier.h"

namespace {

class SilentNotifier final : public ExpansionNotifier
{
public:
    void show(const Snippet &, NotificationStyle, std::optional<CopyReason>, const std::optional<QString> &) override {
    }
    void showUnseenField(const QString &) override { }
};

class NoClipboardHistoryPause final : public ClipboardHistoryPause
{
public:
    void suspendRecording() override { }
    void resumeRecording(const std::optional<QString> &) override { }
};

} // namespace

ExpansionNotifier &ExpansionNotifier::none()
{
    static SilentNotifier notifier;
    return notifier;
}

ClipboardHistoryPause &ClipboardHistoryPause::none()
{
    static NoClipboardHistoryPause pause;
    return pause;
}
