#include "base/BootTimeTimer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

itimerspec once(std::chrono::nanoseconds after)
{
    itimerspec spec {};
    spec.it_value.tv_sec = time_t(std::chrono::duration_cast<std::chrono::seconds>(after).count());
    spec.it_value.tv_nsec = long((after % std::chrono::seconds(1)).count());
    return spec;
}

} // namespace

BootTimeTimer::BootTimeTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        // Watched only while the timer runs: the loop polls every descriptor
        // it watches on each turn, and the main loop turns for every key.
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &BootTimeTimer::expire);
    }
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &BootTimeTimer::expire);
}

BootTimeTimer::~BootTimeTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void BootTimeTimer::start(std::chrono::milliseconds interval)
{
    stop();
    m_isActive = true;
    if (m_fd < 0) {
        m_fallback.start(interval);
        return;
    }
    // A zero value would disarm the timer: the shortest wait stands for it.
    const itimerspec spec = once(std::max<std::chrono::nanoseconds>(interval, std::chrono::nanoseconds(1)));
    timerfd_settime(m_fd, 0, &spec, nullptr);
    m_notifier->setEnabled(true);
}

void BootTimeTimer::stop()
{
    m_isActive = false;
    m_fallback.stop();
    if (m_fd < 0)
        return;
    m_notifier->setEnabled(false);
    const itimerspec disarmed {};
    timerfd_settime(m_fd, 0, &disarmed, nullptr);
    // An expiry already counted but not yet read belongs to the stopped run.
    std::uint64_t expirations = 0;
    while (::read(m_fd, &expirations, sizeof expirations) > 0) { }
}

void BootTimeTimer::expire()
{
    if (m_fd >= 0) {
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) <= 0)
            return;
    }
    if (!m_isActive)
        return;
    m_isActive = false;
    if (m_notifier)
        m_notifier->setEnabled(false);
    emit timeout();
}
