#include "base/SideThread.h"

#include <QObject>
#include <QThread>

#include <mutex>
#include <utility>

namespace {

std::mutex lock;
int users = 0;
QThread *thread = nullptr;
QObject *context = nullptr;

} // namespace

QObject *SideThread::acquire()
{
    const std::lock_guard locked(lock);
    if (users++ == 0) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("descriptor watch"));
        context = new QObject;
        context->moveToThread(thread);
        thread->start();
    }
    return context;
}

void SideThread::release()
{
    QThread *ending = nullptr;
    QObject *endingContext = nullptr;
    {
        const std::lock_guard locked(lock);
        if (--users > 0)
            return;
        ending = std::exchange(thread, nullptr);
        endingContext = std::exchange(context, nullptr);
    }
    ending->quit();
    ending->wait();
    delete endingContext;
    delete ending;
}
