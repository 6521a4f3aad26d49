#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QSocketNotifier;

// A single-shot timer on the clock that keeps counting while the computer
// is suspended (Linux CLOCK_BOOTTIME through a timerfd), where QTimer's
// monotonic clock stops: five seconds are five seconds of the user's time,
// asleep or not. Where the kernel offers no such timer it falls back to a
// QTimer. Lives on the thread that made it.
class BootTimeTimer final : public QObject
{
    Q_OBJECT

public:
    explicit BootTimeTimer(QObject *parent = nullptr);
    ~BootTimeTimer() override;

    // (Re)starts the countdown; a running one is replaced.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_isActive; }

signals:
    void timeout();

private:
    void expire();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_fallback;
    bool m_isActive = false;
};
