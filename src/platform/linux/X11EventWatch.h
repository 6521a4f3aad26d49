#pragma once

#include <functional>

class QObject;
struct _XDisplay;

// Calls `read` on `owner`'s thread whenever the connection may hold events:
// when its socket has data (watched off the owner's loop: such a display
// hears of rare changes, and the main loop turns for every key), and on the next turn of the event loop after a
// call made to the display when Xlib's own queue then holds some. Every round
// trip (a property read, a grab, a sync) takes the events that came before
// its answer off the socket into that queue, where the socket's notice never
// comes. Nothing is looked at on the loop's other turns (a key typed
// elsewhere turns it once). Takes the display's after function
// (XSetAfterFunction), calling the one set before. One watch per display,
// made and used on the owner's thread. Returns the socket's watch, a child
// of `owner`: the owner deletes it before the display closes, as another
// thread polls the socket until then.
QObject *watchX11Events(_XDisplay *display, QObject *owner, std::function<void()> read);
