#include "platform/linux/X11EventWatch.h"

#include "base/SideThreadReadWatch.h"

#include <QHash>
#include <QObject>

#include <mutex>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>

namespace {

// Looks at the queue once after calls to the display: a round trip may have
// read events into it, and so may a call that waits for an event (after the
// request that causes it) or a flush that had to wait to write.
class QueueLook final : public QObject
{
public:
    QueueLook(Display *display, QObject *owner, std::function<void()> read)
        : QObject(owner)
        , m_display(display)
        , m_read(std::move(read))
    { }

    ~QueueLook() override;

    // Called by Xlib after each request on the display, on the thread that
    // made it: the look comes once that thread's loop turns again.
    void requestMade()
    {
        if (std::exchange(m_isLookDue, true))
            return;
        QMetaObject::invokeMethod(this, &QueueLook::look, Qt::QueuedConnection);
    }

    int (*previousAfterFunction)(Display *) = nullptr;

private:
    void look()
    {
        m_isLookDue = false;
        if (XQLength(m_display) > 0)
            m_read();
    }

    Display *m_display;
    std::function<void()> m_read;
    bool m_isLookDue = false;
};

// Never destroyed: a display may close as the process ends.
std::mutex &looksLock = *new std::mutex;
QHash<Display *, QueueLook *> &looks = *new QHash<Display *, QueueLook *>;

int afterRequest(Display *display)
{
    QueueLook *look = nullptr;
    {
        const std::lock_guard lock(looksLock);
        look = looks.value(display);
    }
    if (!look)
        return 0;
    if (look->previousAfterFunction)
        look->previousAfterFunction(display);
    look->requestMade();
    return 0;
}

// The display closes before its owner's children go: nothing here touches it.
QueueLook::~QueueLook()
{
    const std::lock_guard lock(looksLock);
    looks.remove(m_display);
}

} // namespace

QObject *watchX11Events(Display *display, QObject *owner, std::function<void()> read)
{
    auto *socketWatch = new SideThreadReadWatch(ConnectionNumber(display), read, owner);
    auto *look = new QueueLook(display, owner, std::move(read));
    {
        const std::lock_guard lock(looksLock);
        looks.insert(display, look);
    }
    if (auto *previous = XSetAfterFunction(display, afterRequest); previous != afterRequest)
        look->previousAfterFunction = previous;
    // What the owner's calls before the watch read into the queue.
    look->requestMade();
    return socketWatch;
}
