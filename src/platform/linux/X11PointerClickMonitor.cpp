#include "platform/linux/X11PointerClickMonitor.h"

#include "platform/linux/X11InputRecording.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstring>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>

namespace {

// Buttons 1 to 3 are left, middle and right; 4 to 7 scroll; 8 and 9 are the
// back and forward side buttons.
bool isClickButton(unsigned char button)
{
    return (button >= 1 && button <= 3) || button == 8 || button == 9;
}

// In a recorded button press, the root's child under the pointer: with a
// reparenting window manager, the frame around a client window.
unsigned long rootChildOf(const unsigned char *press)
{
    quint32 child = 0;
    std::memcpy(&child, press + 16, sizeof child);
    return child;
}

} // namespace

std::unique_ptr<X11PointerClickMonitor> X11PointerClickMonitor::start(
    std::shared_ptr<X11InputRecording> recording, std::function<void()> onClick)
{
    if (!recording)
        return nullptr;
    std::unique_ptr<X11PointerClickMonitor> monitor(
        new X11PointerClickMonitor(std::move(recording), std::move(onClick)));
    const bool listening = monitor->m_recording->listen(monitor.get(),
        [raw = monitor.get()](const X11InputRecording::WireEvent &press) { raw->handlePress(press.data()); });
    return listening ? std::move(monitor) : nullptr;
}

X11PointerClickMonitor::X11PointerClickMonitor(
    std::shared_ptr<X11InputRecording> recording, std::function<void()> onClick)
    : m_recording(std::move(recording))
    , m_onClick(std::move(onClick))
{ }

X11PointerClickMonitor::~X11PointerClickMonitor()
{
    m_recording->stopListening(this);
}

void X11PointerClickMonitor::handlePress(const unsigned char *press)
{
    // The handler may destroy this monitor: nothing after it.
    if ((press[0] & 0x7F) == ButtonPress && isClickButton(press[1]) && !isOwnTopLevel(rootChildOf(press)))
        m_onClick();
}

bool X11PointerClickMonitor::isOwnTopLevel(unsigned long rootChild) const
{
    if (rootChild == 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    Display *display = m_recording->display();
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        // Up from our window to the one the root holds, the frame if any.
        Window current = window->winId();
        while (current != 0) {
            if (current == rootChild)
                return true;
            Window root = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int childCount = 0;
            if (!XQueryTree(display, current, &root, &parent, &children, &childCount))
                break;
            if (children)
                XFree(children);
            if (parent == root)
                break;
            current = parent;
        }
    }
    return false;
}
