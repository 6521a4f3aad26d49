// The floor under the program's key path: a minimal Qt program that is
// woken by the display's keys as the program is, through a RECORD data
// connection read on the main thread when its socket becomes readable, and
// does nothing with them. It says "recording" once every later key reaches it.

#include <QCoreApplication>

#include <cstdio>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11EventRecording.h"

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    const X11Display control = openX11Display();
    if (!control)
        return 1;
    // The program's own ranges: presses, clicks and the focus delivered.
    X11EventRecording recording(control.get(),
        {{KeyPress, KeyPress}, {ButtonPress, ButtonPress},
            {FocusIn, FocusIn, X11EventRecording::Source::DeliveredEvents}});
    recording.setEventsHandler([](std::span<const X11EventRecording::WireEvent>) {});
    if (!recording.start())
        return 1;
    std::puts("recording");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
