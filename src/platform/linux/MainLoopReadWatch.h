#pragma once

#include <QObject>

#include <functional>

struct _GSource;

// Calls a handler on the main thread whenever a file descriptor has data to
// read. Where Qt's loop runs on GLib's main context (as it does on Linux
// desktops), the descriptor is a GLib source of that context, and the handler
// runs straight from its dispatch: a key read this way is not wrapped in an
// event and passed through the application's notify() and every application
// event filter, which cost the key path more than the read itself. Elsewhere
// a QSocketNotifier watches it.
//
// The handler may destroy the watch.
class MainLoopReadWatch final : public QObject
{
    Q_OBJECT

public:
    MainLoopReadWatch(int descriptor, std::function<void()> handler, QObject *parent = nullptr);
    ~MainLoopReadWatch() override;

private:
    void callHandler();

    std::function<void()> m_handler;
    _GSource *m_glibSource = nullptr;
};
