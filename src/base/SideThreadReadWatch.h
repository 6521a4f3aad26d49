#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Calls a handler on the thread that made the watch whenever a file
// descriptor that is rarely readable has data to read (a display connection
// that hears of a window or keymap change, a bus, a signal pipe). The
// descriptor is polled on a thread that all such watches share, not by the
// owner's event loop: each turn of that loop polls every descriptor it
// watches, and the main thread's loop turns once per key typed. The side
// thread posts to the owner only when the descriptor is readable, and stops
// looking at it until the handler has run, which is expected to read what
// is there.
//
// The handler may destroy its watch, or another. Once the watch is
// destroyed, the side thread no longer polls the descriptor: the owner may
// close it.
class SideThreadReadWatch final : public QObject
{
    Q_OBJECT

public:
    SideThreadReadWatch(int descriptor, std::function<void()> handler, QObject *parent = nullptr);
    ~SideThreadReadWatch() override;

private:
    void callHandler();

    std::function<void()> m_handler;
    // Lives on the side thread.
    QSocketNotifier *m_notifier = nullptr;
};
