#include "platform/fake/FakePointerClickMonitor.h"

namespace {

class FakePointerClickMonitor final : public PointerClickMonitor
{
public:
    explicit FakePointerClickMonitor(std::function<void()> onGone)
        : m_onGone(std::move(onGone))
    { }
    ~FakePointerClickMonitor() override { m_onGone(); }

private:
    std::function<void()> m_onGone;
};

} // namespace

PointerClickMonitorFactory FakePointerClickMonitorFactory::function()
{
    return [this](std::function<void()> onClick) -> std::unique_ptr<PointerClickMonitor> {
        if (refuses)
            return nullptr;
        ++createdCount;
        ++liveCount;
        m_liveHandler = std::move(onClick);
        return std::make_unique<FakePointerClickMonitor>([this] {
            --liveCount;
            m_liveHandler = nullptr;
        });
    };
}

void FakePointerClickMonitorFactory::click()
{
    if (m_liveHandler) {
        // The handler may destroy the monitor, and with it the handler.
        const std::function<void()> handler = m_liveHandler;
        handler();
    }
}
