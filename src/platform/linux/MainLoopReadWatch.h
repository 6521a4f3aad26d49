#pragma once

#include <QObject>

#include <functional>

// Calls a handler on the main thread whenever a file descriptor has data to
// read. Where Qt's loop runs on GLib's main context (as it does on Linux
// desktops), one GLib source of that context watches the descriptors of all
// such watches, and the handler runs straight from its dispatch: a key read
// this way is not wrapped in an event and passed through the application's
// notify() and every application event filter, which cost the key path more
// than the read itself. Elsewhere a QSocketNotifier watches it.
//
// The handler may destroy its watch, or another.
class MainLoopReadWatch final : public QObject
{
    Q_OBJECT

public:
    MainLoopReadWatch(int descriptor, std::function<void()> handler, QObject *parent = nullptr);
    ~MainLoopReadWatch() override;

private:
    void callHandler();

    // Given to the shared source where there is one.
    std::function<void()> m_handler;
    bool m_onGlib = false;
};
