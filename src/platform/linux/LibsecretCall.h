#pragma once

#include "platform/SecretStore.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <vector>

// One keyring operation, made of a few asynchronous libsecret steps, run on
// the calling thread in a GLib context of its own. The whole operation has a
// time limit, and abandonAll() ends every operation under way in the process
// (and every later one) at once: the keyring can never hold a thread for
// longer than that, whatever it does.
//
// GDBus hands the clean-up of a proxy's signal subscriptions (libsecret makes
// a proxy for every item it finds) to the context that was the thread's
// default when the proxy was made, and Qt's worker threads have contexts that
// nothing iterates. So the call's own context is drained once the objects it
// made are gone: declare the call before them.
class LibsecretCall final
{
public:
    using Start = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;

    explicit LibsecretCall(std::chrono::milliseconds limit);
    ~LibsecretCall();
    LibsecretCall(const LibsecretCall &) = delete;
    LibsecretCall &operator=(const LibsecretCall &) = delete;

    // Starts a step with the call's cancellable and callback and waits for
    // its result, which the call owns. None when the time ran out or the
    // calls were abandoned; every later step then gives none at once.
    GAsyncResult *await(const Start &start);

    // What to report for a step that gave none or failed: the interruption
    // if there was one, else the step's error.
    SecretStore::Failure failure(const GError *error = nullptr) const;

    // Ends every call under way and makes every later call fail at once.
    static void abandonAll();

private:
    struct Pending;

    std::chrono::milliseconds m_limit;
    QDeadlineTimer m_deadline;
    GMainContext *m_context;
    GCancellable *m_cancellable;
    GSource *m_tick;
    std::vector<GAsyncResult *> m_results;
    bool m_interrupted = false;
    // A step that did not end even when cancelled: its callback may still
    // come, so its context and slot are left alive rather than freed.
    bool m_stranded = false;
};
