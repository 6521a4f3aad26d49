#include "platform/linux/AtspiActivatedWindowLook.h"

#include "platform/linux/AtspiActiveWindows.h"
#include "platform/linux/AtspiBusNames.h"
#include "platform/linux/AtspiElements.h"
#include "platform/linux/AtspiFocusWalk.h"
#include "platform/linux/AtspiLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

// A slice holds the main thread well under 50 ms: on a busy desktop the
// thread also waits tens of milliseconds for a CPU before and after it. The
// pause keeps the share of the time spent walking as it was with slices
// twice as long.
constexpr std::chrono::milliseconds sliceLength {20};
constexpr std::chrono::milliseconds pauseBetweenSlices {5};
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

void AtspiActivatedWindowLook::start(
    AtspiAccessible *window, qint64 processId, const std::optional<QDBusConnection> &bus)
{
    drop();
    m_walk = std::make_unique<AtspiFocusWalk>(window, atspiWindowWalkElementLimit);
    m_process = processId;
    m_activatedAt = std::chrono::steady_clock::now();
    m_bus = bus;
    m_windowService = atspiBusNameOf(window);
    m_windowPath = atspiObjectPathOf(window);
    m_hasElements = !m_bus || m_windowService.isEmpty() || m_windowPath.isEmpty();
    m_pause.start();
}

void AtspiActivatedWindowLook::lookOn()
{
    if (!m_walk)
        return;
    if (!m_hasElements) {
        askForElements();
        return;
    }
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

void AtspiActivatedWindowLook::askForElements()
{
    QDBusMessage count = QDBusMessage::createMethodCall(
        m_windowService, m_windowPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    count << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("ChildCount");
    m_elementCount = new QDBusPendingCallWatcher(m_bus->asyncCall(count, AtspiBus::callTimeoutMs), this);
    connect(m_elementCount, &QDBusPendingCallWatcher::finished, this, &AtspiActivatedWindowLook::takeElementCount);
}

void AtspiActivatedWindowLook::takeElementCount(QDBusPendingCallWatcher *answer)
{
    answer->deleteLater();
    m_elementCount = nullptr;
    const QDBusMessage reply = answer->reply();
    // An application that does not tell its count is walked as before.
    m_hasElements = reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || reply.arguments().constFirst().value<QDBusVariant>().variant().toInt() > 0;
    if (m_hasElements)
        lookOn();
    else
        pauseOrGiveUp();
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
    // Its answer would belong to this search.
    delete m_elementCount;
    m_walk.reset();
    m_process = 0;
}
