#pragma once

#include <functional>

class QObject;
struct _XDisplay;

// Calls `read` on `owner`'s thread whenever the connection may hold events:
// when its socket has data, and before the event loop waits while Xlib's own
// queue holds some. Every round trip (a property read, a grab, a sync) takes
// the events that came before its answer off the socket into that queue,
// where the socket's notice never comes. Lives as long as `owner`.
void watchX11Events(_XDisplay *display, QObject *owner, std::function<void()> read);
