#include "platform/linux/MainLoopReadWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QVarLengthArray>

#include <glib.h>

#include <algorithm>
#include <list>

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
        s_watches.push_back({watch, std::move(handler), g_source_add_unix_fd(s_source, descriptor, G_IO_IN)});
    }

    static void remove(const MainLoopReadWatch *watch)
    {
        const auto found = std::find_if(
            s_watches.begin(), s_watches.end(), [watch](const Watched &watched) { return watched.watch == watch; });
        if (found == s_watches.end())
            return;
        g_source_remove_unix_fd(s_source, found->tag);
        found->ended = true;
        // Its handler may be the one running: it goes once the dispatch ends.
        if (s_dispatches > 0)
            s_ended.splice(s_ended.end(), s_watches, found);
        else
            s_watches.erase(found);
        if (s_watches.empty()) {
            g_source_destroy(s_source);
            g_source_unref(s_source);
            s_source = nullptr;
        }
    }

private:
    struct Watched
    {
        const MainLoopReadWatch *watch;
        std::function<void()> handler;
        gpointer tag;
        bool ended = false;
    };

    static gboolean dispatch(GSource *source, GSourceFunc, gpointer)
    {
        ++s_dispatches;
        QVarLengthArray<const Watched *, 8> ready;
        for (const Watched &watched : s_watches) {
            if (g_source_query_unix_fd(source, watched.tag) != 0)
                ready.push_back(&watched);
        }
        for (const Watched *watched : ready) {
            if (!watched->ended)
                watched->handler();
        }
        if (--s_dispatches == 0)
            s_ended.clear();
        return G_SOURCE_CONTINUE;
    }

    // Lists: a watch ended during a dispatch moves to `s_ended` where it is.
    static inline std::list<Watched> s_watches;
    static inline std::list<Watched> s_ended;
    static inline GSource *s_source = nullptr;
    static inline int s_dispatches = 0;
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
