#include "base/SideThreadReadWatch.h"

#include "base/SideThread.h"

#include <QPointer>
#include <QSocketNotifier>

#include <utility>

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
