#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class QSocketNotifier;
class SideThreadReadWatch;
struct _GMainContext;

// A GLib main context of its own, run on the thread that makes the pump,
// from that thread's Qt event loop, only when it has work: when one of its
// descriptors is ready, when its earliest time-out is due, or when it is
// woken (g_main_context_wakeup(), also what attaching a source from another
// thread does). The sources of the default context are prepared and checked
// on every turn of the loop, whatever woke it; these only after one of those.
// The descriptors it reads are watched off that loop (SideThreadReadWatch),
// which would otherwise poll them on every turn: the main loop turns for
// every key, and a bus such as the accessibility one speaks rarely.
//
// Whoever adds work to the context from this thread outside its run must wake
// it: a source attached here between runs is seen at the next one.
class GlibContextPump final : public QObject
{
    Q_OBJECT

public:
    explicit GlibContextPump(QObject *parent = nullptr);
    ~GlibContextPump() override;

    _GMainContext *context() const { return m_context; }

private:
    // Dispatches what is ready, then watches what the context waits for.
    void run();
    void watch();

    _GMainContext *m_context;
    // Read watches by descriptor; write notifiers, which the context asks
    // for only while it has output waiting.
    QList<SideThreadReadWatch *> m_readWatches;
    QList<int> m_readDescriptors;
    QList<QSocketNotifier *> m_writeNotifiers;
    QTimer m_due;
};
