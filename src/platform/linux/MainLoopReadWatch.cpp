#include "platform/linux/MainLoopReadWatch.h"

#include "base/HandlerList.h"
#include "base/KeyPath.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <glib.h>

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

// Every watch on the main thread shares one source of the default context:
// GLib prepares and checks each source there on every turn of Qt's loop,
// whatever woke it, and each key typed turns it once. The source holds the
// handlers, so that a handler runs without a copy of it although it may end
// its watch, or another. Used on the main thread only.
class SharedReadSource
{
public:
    static void add(const MainLoopReadWatch *watch, int descriptor, std::function<void()> handler)
    {
        if (!s_source) {
            static GSourceFuncs functions {nullptr, nullptr, &SharedReadSource::dispatch, nullptr, nullptr, nullptr};
            s_source = g_source_new(&functions, sizeof(GSource));
            // As Qt's own sources: a nested event loop that a handler runs
            // still reads the descriptors.
            g_source_set_can_recurse(s_source, TRUE);
            g_source_attach(s_source, nullptr);
        }
        s_watches.add(watch, {std::move(handler), g_source_add_unix_fd(s_source, descriptor, G_IO_IN)});
    }

    static void remove(const MainLoopReadWatch *watch)
    {
        const Watched *watched = s_watches.find(watch);
        if (!watched)
            return;
        g_source_remove_unix_fd(s_source, watched->tag);
        s_watches.end(watch);
        if (s_watches.empty()) {
            g_source_destroy(s_source);
            g_source_unref(s_source);
            s_source = nullptr;
        }
    }

private:
    struct Watched
    {
        std::function<void()> handler;
        gpointer tag;
    };

    VERBATIX_KEY_PATH static gboolean dispatch(GSource *source, GSourceFunc, gpointer)
    {
        s_watches.callEach(
            [source](const Watched &watched) { return g_source_query_unix_fd(source, watched.tag) != 0; },
            [](const Watched &watched) { watched.handler(); });
        return G_SOURCE_CONTINUE;
    }

    static inline HandlerList<const MainLoopReadWatch *, Watched> s_watches;
    static inline GSource *s_source = nullptr;
};

} // namespace

MainLoopReadWatch::MainLoopReadWatch(int descriptor, std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    if (mainLoopRunsOnGlib()) {
        m_onGlib = true;
        SharedReadSource::add(this, descriptor, std::move(m_handler));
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
    if (m_onGlib)
        SharedReadSource::remove(this);
}
