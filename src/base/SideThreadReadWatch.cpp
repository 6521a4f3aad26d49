#include "base/SideThreadReadWatch.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <mutex>
#include <utility>

namespace {

// The thread runs while any watch exists; the last one to go ends it, so
// that none is left running as the process ends. Work reaches it through
// an object that lives there.
class SideThread
{
public:
    static QObject *acquire()
    {
        const std::lock_guard lock(s_lock);
        if (s_users++ == 0) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("descriptor watch"));
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            s_thread->start();
        }
        return s_context;
    }

    static void release()
    {
        QThread *ending = nullptr;
        QObject *context = nullptr;
        {
            const std::lock_guard lock(s_lock);
            if (--s_users > 0)
                return;
            ending = std::exchange(s_thread, nullptr);
            context = std::exchange(s_context, nullptr);
        }
        ending->quit();
        ending->wait();
        delete context;
        delete ending;
    }

private:
    static inline std::mutex s_lock;
    static inline int s_users = 0;
    static inline QThread *s_thread = nullptr;
    static inline QObject *s_context = nullptr;
};

} // namespace

SideThreadReadWatch::SideThreadReadWatch(int descriptor, std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    // Made on the side thread, whose event loop then polls it; the watch
    // waits until it is, so that no data that comes after the constructor
    // is missed. The notifier is deleted, on that thread, before the watch
    // goes: `this` is alive whenever it is activated.
    QMetaObject::invokeMethod(
        SideThread::acquire(),
        [this, descriptor] {
            m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
            connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this, notifier = m_notifier] {
                // Not again until the handler has read.
                notifier->setEnabled(false);
                QMetaObject::invokeMethod(this, &SideThreadReadWatch::callHandler, Qt::QueuedConnection);
            });
        },
        Qt::BlockingQueuedConnection);
}

SideThreadReadWatch::~SideThreadReadWatch()
{
    // On the side thread, and before the owner may close the descriptor.
    QSocketNotifier *notifier = std::exchange(m_notifier, nullptr);
    QMetaObject::invokeMethod(
        notifier, [notifier] { delete notifier; }, Qt::BlockingQueuedConnection);
    SideThread::release();
}

void SideThreadReadWatch::callHandler()
{
    // The handler may destroy the watch: the notifier is woken again only
    // when it did not.
    const QPointer<SideThreadReadWatch> alive(this);
    QSocketNotifier *notifier = m_notifier;
    const std::function<void()> handler = m_handler;
    handler();
    if (alive)
        QMetaObject::invokeMethod(
            notifier, [notifier] { notifier->setEnabled(true); }, Qt::QueuedConnection);
}
