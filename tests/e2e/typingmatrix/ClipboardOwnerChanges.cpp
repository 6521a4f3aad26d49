#include "ClipboardOwnerChanges.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

ClipboardOwnerChanges::ClipboardOwnerChanges()
    : m_display(XOpenDisplay(nullptr))
{
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // The server answers the extension's requests once the version is agreed.
    if (!m_display || !XFixesQueryExtension(m_display, &m_eventBase, &errorBase)
        || !XFixesQueryVersion(m_display, &major, &minor)) {
        m_eventBase = -1;
        return;
    }
    XFixesSelectSelectionInput(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "CLIPBOARD", False),
        XFixesSetSelectionOwnerNotifyMask);
    // Watching once the server has the request.
    XSync(m_display, False);
}

ClipboardOwnerChanges::~ClipboardOwnerChanges()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int ClipboardOwnerChanges::count()
{
    if (!isWatching())
        return 0;
    // Every notice of a change the server made before this round trip.
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_eventBase + XFixesSelectionNotify)
            ++m_count;
    }
    return m_count;
}
