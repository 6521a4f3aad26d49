#pragma once

#include <QObject>

#include <functional>

typedef struct _AtspiEvent AtspiEvent;

// libatspi's connection to the accessibility bus and the one listener of this
// process for focus changes and window activations. Connecting and
// registering wait for the bus (up to 25 s a call when it does not answer),
// so they run once per process on a thread of their own, which the program's
// exit does not wait for; the main thread goes on meanwhile and makes no
// libatspi call until they have ended. Messages the bus delivers until then
// are dropped, so that no event is handled on that thread or at the same
// time on both: the focus of that moment is looked up afterwards. The
// listener stays for the process's life, so that no one waits for the bus to
// forget it when the program quits. Everything else here runs on the main
// thread.
namespace AtspiListening {

// Starts listening unless it has started; `ended` runs on the main thread
// once it has ended (at once when it had), with whether events are heard,
// unless `context` has gone by then. A start that failed is tried again at
// the next call.
void start(QObject *context, std::function<void(bool isListening)> ended);
// `receiver` takes each focus change and window activation while it is
// added; the events are freed after.
void addReceiver(const void *owner, std::function<void(const AtspiEvent &)> receiver);
void removeReceiver(const void *owner);

// The events listened to.
inline const char *const focusEvent = "object:state-changed:focused";
// A window of an application became the active one, or stopped being it.
inline const char *const activationEvent = "object:state-changed:active";

} // namespace AtspiListening
