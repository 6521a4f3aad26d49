// The floors under the program's key path: minimal Qt programs that are
// woken by the display's keys as the program is, through a RECORD data
// connection read on the main thread when its socket becomes readable, and
// do nothing with them. Run as it is, the floor is a QCoreApplication; with
// --gui it is a QGuiApplication on xcb with one hidden window, which runs
// the GUI loop (Qt's xcb connection among its sources) as the program must
// for its tray and windows. It says "recording" once every later key
// reaches it.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11EventRecording.h"

int main(int argc, char **argv)
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "--gui") == 0;
    std::unique_ptr<QCoreApplication> application;
    std::optional<QWindow> window;
    if (gui) {
        // The program's own platform on an X11 desktop, whatever the
        // environment names.
        static char platform[] = "-platform";
        static char xcb[] = "xcb";
        static std::vector<char *> arguments {argv[0], platform, xcb};
        static int argumentCount = int(arguments.size());
        application = std::make_unique<QGuiApplication>(argumentCount, arguments.data());
        // Created, never shown: the window exists on the display as the
        // program's hidden ones do.
        window.emplace();
        window->create();
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const X11Display control = openX11Display();
    if (!control)
        return 1;
    // The program's own ranges: presses, clicks and the focus delivered.
    X11EventRecording recording(control.get(),
        {{KeyPress, KeyPress}, {ButtonPress, ButtonPress},
            {FocusIn, FocusIn, X11EventRecording::Source::DeliveredEvents}},
        X11EventRecording::Traffic::EveryKey);
    recording.setEventsHandler([](std::span<const X11EventRecording::WireEvent>) {});
    if (!recording.start())
        return 1;
    std::puts("recording");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
