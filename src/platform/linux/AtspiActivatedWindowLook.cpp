#include "platform/linux/AtspiActivatedWindowLook.h"

#include "platform/linux/AtspiActiveWindows.h"
#include "platform/linux/AtspiElements.h"
#include "platform/linux/AtspiFocusWalk.h"
#include "platform/linux/AtspiLogging.h"

namespace {

constexpr std::chrono::milliseconds sliceLength {40};
constexpr std::chrono::milliseconds pauseBetweenSlices {10};
constexpr std::chrono::milliseconds searchLimit {10000};

} // namespace

AtspiActivatedWindowLook::AtspiActivatedWindowLook(
    std::function<void(const AccessibleElement &)> found, QObject *parent)
    : QObject(parent)
    , m_found(std::move(found))
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseBetweenSlices);
    connect(&m_pause, &QTimer::timeout, this, &AtspiActivatedWindowLook::lookOn);
}

AtspiActivatedWindowLook::~AtspiActivatedWindowLook() = default;

void AtspiActivatedWindowLook::start(AtspiAccessible *window, qint64 processId)
{
    drop();
    m_walk = std::make_unique<AtspiFocusWalk>(window, atspiWindowWalkElementLimit);
    m_process = processId;
    m_activatedAt = std::chrono::steady_clock::now();
    m_pause.start();
}

void AtspiActivatedWindowLook::lookOn()
{
    if (!m_walk)
        return;
    AtspiAccessible *focused = nullptr;
    {
        const AtspiLookUpBudget budget(sliceLength);
        focused = m_walk->walkOn(budget);
    }
    if (!focused) {
        pauseOrGiveUp();
        return;
    }
    qCDebug(lcAccessibility) << "found the focus of a window of process" << m_process << "after"
                             << std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - m_activatedAt)
                                    .count()
                             << "ms";
    m_found(atspiElementOf(focused, m_process));
    g_object_unref(focused);
    stop();
}

void AtspiActivatedWindowLook::pauseOrGiveUp()
{
    const auto looked
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_activatedAt);
    if (looked < searchLimit) {
        m_pause.start();
        return;
    }
    qCDebug(lcAccessibility) << "no focus found in a window of process" << m_process << "in" << looked.count() << "ms";
    stop();
}

void AtspiActivatedWindowLook::stop()
{
    drop();
    emit ended();
}

void AtspiActivatedWindowLook::drop()
{
    m_pause.stop();
    m_walk.reset();
    m_process = 0;
}
