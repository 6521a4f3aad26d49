#include "platform/linux/MainLoopReadWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <glib-unix.h>

namespace {

// Qt's GLib dispatchers (the core one and the GUI platform's) iterate the
// default main context on the main thread.
bool mainLoopRunsOnGlib()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return false;
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(application->thread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

MainLoopReadWatch::MainLoopReadWatch(int descriptor, std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    if (mainLoopRunsOnGlib()) {
        m_glibSource = g_unix_fd_source_new(descriptor, G_IO_IN);
        g_source_set_callback(
            m_glibSource,
            G_SOURCE_FUNC(+[](int, GIOCondition, gpointer watch) -> gboolean {
                // GLib allows its source's destruction from its own dispatch.
                static_cast<MainLoopReadWatch *>(watch)->callHandler();
                return G_SOURCE_CONTINUE;
            }),
            this, nullptr);
        // As Qt's own sources: a nested event loop that a handler runs still
        // reads the descriptor.
        g_source_set_can_recurse(m_glibSource, TRUE);
        g_source_attach(m_glibSource, nullptr);
        return;
    }
    connect(new QSocketNotifier(descriptor, QSocketNotifier::Read, this), &QSocketNotifier::activated, this,
        &MainLoopReadWatch::callHandler);
}

void MainLoopReadWatch::callHandler()
{
    // A copy: the handler may destroy the watch.
    const std::function<void()> handler = m_handler;
    handler();
}

MainLoopReadWatch::~MainLoopReadWatch()
{
    if (m_glibSource) {
        g_source_destroy(m_glibSource);
        g_source_unref(m_glibSource);
    }
}
