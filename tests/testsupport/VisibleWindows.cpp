#include "testsupport/VisibleWindows.h"

#include "testsupport/EventLoopWait.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <mutex>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

// Xlib has one error handler for the whole process. Each search's
// connection is used by its own thread only, so its errors are reported on
// that thread.
thread_local Display *searched = nullptr;
std::atomic<XErrorHandler> replaced = nullptr;
std::mutex installing;
int searchesRunning = 0;

int passOverVanishedWindows(Display *display, XErrorEvent *error)
{
    // XGetWindowAttributes asks for the geometry too, which a window gone
    // meanwhile fails with BadDrawable.
    if (display == searched && (error->error_code == BadWindow || error->error_code == BadDrawable))
        return 0;
    // Null only in the instant between the first install and its recording.
    const XErrorHandler previous = replaced;
    return previous ? previous(display, error) : 0;
}

// While it lives, the errors of `display` for windows that went away between
// the listing and the question are passed over; every other error goes to
// the handler that was there before. The first search in installs the
// handler, the last out puts the one before back, once the server has
// answered every request of the walk so that no late error reaches it.
class VanishedWindowsPassedOver
{
public:
    explicit VanishedWindowsPassedOver(Display *display)
        : m_display(display)
    {
        searched = display;
        const std::lock_guard lock(installing);
        if (searchesRunning++ == 0)
            replaced = XSetErrorHandler(passOverVanishedWindows);
    }
    ~VanishedWindowsPassedOver()
    {
        XSync(m_display, False);
        searched = nullptr;
        const std::lock_guard lock(installing);
        if (--searchesRunning == 0)
            XSetErrorHandler(replaced);
    }
    VanishedWindowsPassedOver(const VanishedWindowsPassedOver &) = delete;
    VanishedWindowsPassedOver &operator=(const VanishedWindowsPassedOver &) = delete;

private:
    Display *m_display;
};

struct Search
{
    Display *display;
    WindowTrait trait;
    QRegularExpression pattern;
    Atom processIdAtom;
    QList<unsigned long> found;
};

// The window's trait as xdotool's search compares it; empty when it has none.
QString traitOf(const Search &search, Window window)
{
    switch (search.trait) {
    case WindowTrait::Name: {
        XTextProperty name {};
        if (!XGetWMName(search.display, window, &name) || !name.value)
            return {};
        const QString title = QString::fromUtf8(reinterpret_cast<const char *>(name.value), int(name.nitems));
        XFree(name.value);
        return title;
    }
    case WindowTrait::Class: {
        XClassHint hint {};
        if (!XGetClassHint(search.display, window, &hint))
            return {};
        const QString windowClass = QString::fromLatin1(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        return windowClass;
    }
    case WindowTrait::ProcessId: {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char *value = nullptr;
        if (XGetWindowProperty(search.display, window, search.processIdAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                &items, &remaining, &value)
                != Success
            || !value)
            return {};
        // Xlib hands 32-bit items as longs.
        const QString processId
            = format == 32 && items == 1 ? QString::number(*reinterpret_cast<const unsigned long *>(value)) : QString();
        XFree(value);
        return processId;
    }
    }
    return {};
}

// Each level's matches before those below it, in xdotool's order, so that a
// window below another of the same name is found second.
void collect(Search &search, Window window)
{
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(search.display, window, &root, &parent, &children, &count))
        return;
    QList<Window> viewable;
    for (unsigned int index = 0; index < count; ++index) {
        XWindowAttributes attributes {};
        // Nothing below a window that is not viewable is viewable.
        if (!XGetWindowAttributes(search.display, children[index], &attributes) || attributes.map_state != IsViewable)
            continue;
        viewable << children[index];
        if (search.pattern.match(traitOf(search, children[index])).hasMatch())
            search.found << children[index];
    }
    if (children)
        XFree(children);
    for (const Window child : std::as_const(viewable))
        collect(search, child);
}

} // namespace

QList<unsigned long> visibleWindows(WindowTrait trait, const QString &pattern, const QString &display)
{
    const X11Display connection(XOpenDisplay(display.isEmpty() ? nullptr : qPrintable(display)));
    if (!connection)
        return {};
    Search search {connection.get(), trait, QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption),
        XInternAtom(connection.get(), "_NET_WM_PID", False), {}};
    {
        const VanishedWindowsPassedOver passedOver(connection.get());
        collect(search, DefaultRootWindow(connection.get()));
    }
    return search.found;
}

unsigned long visibleWindowNamed(const QString &pattern)
{
    return visibleWindows(WindowTrait::Name, pattern).value(0);
}

unsigned long waitForVisibleWindow(
    WindowTrait trait, const QString &pattern, std::chrono::milliseconds timeout, const QString &display)
{
    unsigned long window = 0;
    waitUntil(
        [&] {
            window = visibleWindows(trait, pattern, display).value(0);
            return window != 0;
        },
        timeout);
    return window;
}
