#pragma once

#include "testsupport/EventLoopWait.h"

#include <QProcess>

#include <optional>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A window property that is one 32-bit value, read on a connection of the
// test's own.
inline std::optional<unsigned long> cardinal(Display *display, Window window, const char *name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
        &actualType, &format, &items, &left, &data);
    std::optional<unsigned long> value;
    if (status == Success && data && items == 1 && format == 32)
        value = *reinterpret_cast<unsigned long *>(data);
    if (data)
        XFree(data);
    return value;
}

// Whether the window has the property, of any type.
inline bool hasProperty(Display *display, Window window, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 0, False, AnyPropertyType, &type, &format,
        &items, &left, &data);
    if (data)
        XFree(data);
    return type != None;
}

// Waits until the window manager handles requests. Openbox puts its marks on
// the root window a moment before it does, and drops what it is sent in
// that moment: a window mapped then is never shown. It gives the frame
// extents a window would have from its event loop, so the request is sent
// until that answer comes.
inline bool answersRequests(Display *display)
{
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    const bool answered = waitUntil([&] {
        if (hasProperty(display, probe, "_NET_FRAME_EXTENTS"))
            return true;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(display);
        return false;
    });
    XDestroyWindow(display, probe);
    XFlush(display);
    return answered;
}

// Starts openbox on the display and waits until it manages it; false when
// it is not installed or never got ready.
inline bool startOpenbox(QProcess &windowManager, const QProcessEnvironment &environment, Display *display)
{
    // A window manager that ran before leaves its marks on the root window;
    // the new one has taken the display once it has put them there again.
    const Window root = DefaultRootWindow(display);
    for (const char *mark : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
        XDeleteProperty(display, root, XInternAtom(display, mark, False));
    XSync(display, False);
    windowManager.setProcessEnvironment(environment);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager.waitForStarted())
        return false;
    return waitUntil([&] {
        return hasProperty(display, root, "_NET_SUPPORTED")
            && cardinal(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value();
    }) && answersRequests(display);
}

// The window the window manager calls active; None when there is none.
inline unsigned long activeWindow(Display *display)
{
    return cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(None);
}
