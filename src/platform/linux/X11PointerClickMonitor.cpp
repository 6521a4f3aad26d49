#include "platform/linux/X11PointerClickMonitor.h"

#include "platform/linux/X11EventRecording.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstring>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/extensions/record.h>

namespace {

// Buttons 1 to 3 are left, middle and right; 4 to 7 scroll; 8 and 9 are the
// back and forward side buttons.
bool isClickButton(unsigned char button)
{
    return (button >= 1 && button <= 3) || button == 8 || button == 9;
}

// In a recorded button press, the root's child under the pointer: with a
// reparenting window manager, the frame around a client window.
unsigned long rootChildOf(const X11EventRecording::WireEvent &event)
{
    quint32 child = 0;
    std::memcpy(&child, event.data() + 16, sizeof child);
    return child;
}

} // namespace

struct X11PointerClickMonitor::Private
{
    X11Display control;
    std::function<void()> onClick;
    // Declared last: ends before the control connection it uses closes.
    std::unique_ptr<X11EventRecording> recording;
};

std::unique_ptr<X11PointerClickMonitor> X11PointerClickMonitor::start(std::function<void()> onClick)
{
    auto d = std::make_unique<Private>();
    d->control = openX11Display();
    if (!d->control)
        return nullptr;
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(d->control.get(), &major, &minor))
        return nullptr;
    d->onClick = std::move(onClick);
    d->recording = std::make_unique<X11EventRecording>(d->control.get(), ButtonPress, ButtonPress);
    std::unique_ptr<X11PointerClickMonitor> monitor(new X11PointerClickMonitor(std::move(d)));
    if (!monitor->d->recording->start())
        return nullptr;
    return monitor;
}

X11PointerClickMonitor::X11PointerClickMonitor(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    this->d->recording->setEventsHandler([this](const std::vector<X11EventRecording::WireEvent> &events) {
        for (const X11EventRecording::WireEvent &event : events) {
            if (isClickButton(event[1]) && !isOwnTopLevel(rootChildOf(event))) {
                // The handler may destroy this monitor: nothing after it.
                this->d->onClick();
                return;
            }
        }
    });
}

X11PointerClickMonitor::~X11PointerClickMonitor() = default;

bool X11PointerClickMonitor::isOwnTopLevel(unsigned long rootChild) const
{
    if (rootChild == 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    Display *display = d->control.get();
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
