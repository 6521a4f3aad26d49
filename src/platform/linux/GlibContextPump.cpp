#include "platform/linux/GlibContextPump.h"

#include "base/SideThreadReadWatch.h"

#include <QSocketNotifier>
#include <QVarLengthArray>

#include <glib.h>

#include <algorithm>

namespace {

// A source may make another ready (a message read leaves the next one
// queued, a dispatch adds an idle): a run goes on while there is work, up to
// this many dispatches, and the next run comes on the next turn of the loop.
constexpr int dispatchesPerRun = 64;

} // namespace

GlibContextPump::GlibContextPump(QObject *parent)
    : QObject(parent)
    , m_context(g_main_context_new())
{
    // Owned by this thread for good: a source attached from another thread
    // then wakes the context, and so this pump.
    g_main_context_acquire(m_context);
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &GlibContextPump::run);
    watch();
}

GlibContextPump::~GlibContextPump()
{
    // Before the context closes its own descriptor.
    qDeleteAll(m_readWatches);
    g_main_context_release(m_context);
    g_main_context_unref(m_context);
}

void GlibContextPump::run()
{
    for (int dispatched = 0; dispatched < dispatchesPerRun && g_main_context_iteration(m_context, FALSE);
         ++dispatched) { }
    watch();
}

void GlibContextPump::watch()
{
    gint priority = 0;
    const bool isReady = g_main_context_prepare(m_context, &priority);
    gint timeout = -1;
    QVarLengthArray<GPollFD, 8> descriptors(8);
    for (;;) {
        const gint wanted
            = g_main_context_query(m_context, priority, &timeout, descriptors.data(), gint(descriptors.size()));
        if (wanted <= descriptors.size()) {
            descriptors.resize(wanted);
            break;
        }
        descriptors.resize(wanted);
    }
    QList<SideThreadReadWatch *> keptReads;
    QList<int> keptReadDescriptors;
    QList<QSocketNotifier *> keptWrites;
    for (const GPollFD &descriptor : descriptors) {
        if (descriptor.events & (G_IO_IN | G_IO_PRI | G_IO_HUP | G_IO_ERR)) {
            const qsizetype same = m_readDescriptors.indexOf(descriptor.fd);
            keptReads.append(same >= 0 ? m_readWatches[same]
                                       : new SideThreadReadWatch(
                                           descriptor.fd, [this] { run(); }, this));
            keptReadDescriptors.append(descriptor.fd);
        }
        if (descriptor.events & G_IO_OUT) {
            const auto same = std::find_if(m_writeNotifiers.cbegin(), m_writeNotifiers.cend(),
                [&](const QSocketNotifier *notifier) { return notifier->socket() == descriptor.fd; });
            if (same != m_writeNotifiers.cend()) {
                keptWrites.append(*same);
                continue;
            }
            auto *notifier = new QSocketNotifier(descriptor.fd, QSocketNotifier::Write, this);
            connect(notifier, &QSocketNotifier::activated, this, &GlibContextPump::run);
            keptWrites.append(notifier);
        }
    }
    // A descriptor the context no longer waits on may be closed already: its
    // watch goes now (it may be the one whose call runs this, which it
    // allows). A notifier may be the one whose signal runs this.
    for (SideThreadReadWatch *watch : std::as_const(m_readWatches)) {
        if (!keptReads.contains(watch))
            delete watch;
    }
    for (QSocketNotifier *notifier : std::as_const(m_writeNotifiers)) {
        if (!keptWrites.contains(notifier)) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readWatches = keptReads;
    m_readDescriptors = keptReadDescriptors;
    m_writeNotifiers = keptWrites;
    if (isReady)
        m_due.start(0);
    else if (timeout >= 0)
        m_due.start(timeout);
    else
        m_due.stop();
}
