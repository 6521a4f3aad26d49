#include "testsupport/VisibleWindows.h"

#include "testsupport/EventLoopWait.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/Xutil.h>

namespace {

// The connection being searched on this thread; its BadWindow errors are
// windows that went away between the listing and the question.
thread_local Display *searching = nullptr;
XErrorHandler previousHandler = nullptr;

int passOverVanishedWindows(Display *display, XErrorEvent *error)
{
    if (display == searching && error->error_code == BadWindow)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

// The window's title or the class part of its WM_CLASS, as xdotool's
// search compares them.
QString traitOf(Display *display, Window window, WindowTrait trait)
{
    if (trait == WindowTrait::Name) {
        XTextProperty name {};
        if (!XGetWMName(display, window, &name) || !name.value)
            return {};
        const QString title = QString::fromUtf8(reinterpret_cast<const char *>(name.value), int(name.nitems));
        XFree(name.value);
        return title;
    }
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint))
        return {};
    const QString windowClass = QString::fromLatin1(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return windowClass;
}

// Each level's matches before those below it, in xdotool's order, so that a
// window below another of the same name is found second.
void collect(
    Display *display, Window window, WindowTrait wanted, const QRegularExpression &pattern, QList<unsigned long> &found)
{
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    QList<Window> viewable;
    for (unsigned int index = 0; index < count; ++index) {
        XWindowAttributes attributes {};
        // Nothing below a window that is not viewable is viewable.
        if (!XGetWindowAttributes(display, children[index], &attributes) || attributes.map_state != IsViewable)
            continue;
        viewable << children[index];
        if (pattern.match(traitOf(display, children[index], wanted)).hasMatch())
            found << children[index];
    }
    if (children)
        XFree(children);
    for (const Window child : std::as_const(viewable))
        collect(display, child, wanted, pattern, found);
}

} // namespace

QList<unsigned long> visibleWindows(WindowTrait trait, const QString &pattern)
{
    const X11Display display = openX11Display();
    if (!display)
        return {};
    searching = display.get();
    XErrorHandler previous = XSetErrorHandler(passOverVanishedWindows);
    if (previous != passOverVanishedWindows)
        previousHandler = previous;
    const auto restore = qScopeGuard([&] {
        XSync(display.get(), False);
        XSetErrorHandler(previous);
        searching = nullptr;
    });
    QList<unsigned long> found;
    collect(display.get(), DefaultRootWindow(display.get()), trait,
        QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), found);
    return found;
}

unsigned long visibleWindowNamed(const QString &pattern)
{
    return visibleWindows(WindowTrait::Name, pattern).value(0);
}

unsigned long waitForVisibleWindow(WindowTrait trait, const QString &pattern, std::chrono::milliseconds timeout)
{
    unsigned long window = 0;
    waitUntil(
        [&] {
            const QList<unsigned long> windows = visibleWindows(trait, pattern);
            window = windows.value(0);
            return window != 0;
        },
        timeout);
    return window;
}
