#include "platform/linux/X11EventWatch.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>

void watchX11Events(Display *display, QObject *owner, std::function<void()> read)
{
    auto *notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, read);
    QObject::connect(QAbstractEventDispatcher::instance(owner->thread()), &QAbstractEventDispatcher::aboutToBlock,
        owner, [display, read] {
            if (XQLength(display) > 0)
                read();
        });
}
