#include "platform/linux/LibsecretCall.h"

#include <mutex>
#include <set>

namespace {

// How often a waiting call looks at its deadline.
constexpr guint tickMs = 50;
// How long a cancelled step may take to give its result back before the call
// stops waiting for it.
constexpr int cancelGraceMs = 250;

// The calls under way in the process, so that another thread can end them.
struct RunningCalls
{
    std::mutex lock;
    bool abandoned = false;
    std::set<GCancellable *> cancellables;
};

// Never destroyed: a call may still end while the process exits.
RunningCalls &runningCalls()
{
    static auto *calls = new RunningCalls;
    return *calls;
}

} // namespace

// The result slot of one step; freed by the step's waiter, or left for the
// callback that may still come when the step was stranded.
struct LibsecretCall::Pending
{
    GAsyncResult *result = nullptr;

    static void done(GObject *, GAsyncResult *result, gpointer slot)
    {
        static_cast<Pending *>(slot)->result = G_ASYNC_RESULT(g_object_ref(result));
    }
};

LibsecretCall::LibsecretCall(std::chrono::milliseconds limit)
    : m_limit(limit)
    , m_deadline(limit)
    , m_context(g_main_context_new())
    , m_cancellable(g_cancellable_new())
    , m_tick(g_timeout_source_new(tickMs))
{
    g_main_context_push_thread_default(m_context);
    g_source_set_callback(
        m_tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(m_tick, m_context);
    RunningCalls &calls = runningCalls();
    const std::lock_guard guard(calls.lock);
    if (calls.abandoned)
        g_cancellable_cancel(m_cancellable);
    calls.cancellables.insert(m_cancellable);
}

LibsecretCall::~LibsecretCall()
{
    {
        RunningCalls &calls = runningCalls();
        const std::lock_guard guard(calls.lock);
        calls.cancellables.erase(m_cancellable);
    }
    g_source_destroy(m_tick);
    g_source_unref(m_tick);
    for (GAsyncResult *result : m_results)
        g_object_unref(result);
    if (!m_stranded) {
        while (g_main_context_iteration(m_context, FALSE)) { }
    }
    g_main_context_pop_thread_default(m_context);
    if (!m_stranded)
        g_main_context_unref(m_context);
    g_object_unref(m_cancellable);
}

GAsyncResult *LibsecretCall::await(const Start &start)
{
    if (m_interrupted || g_cancellable_is_cancelled(m_cancellable)) {
        m_interrupted = true;
        return nullptr;
    }
    auto *pending = new Pending;
    start(m_cancellable, &Pending::done, pending);
    QDeadlineTimer grace(QDeadlineTimer::Forever);
    while (!pending->result) {
        if (grace.isForever() && (m_deadline.hasExpired() || g_cancellable_is_cancelled(m_cancellable))) {
            m_interrupted = true;
            g_cancellable_cancel(m_cancellable);
            grace.setRemainingTime(cancelGraceMs);
        } else if (!grace.isForever() && grace.hasExpired()) {
            m_stranded = true;
            return nullptr;
        }
        g_main_context_iteration(m_context, TRUE);
    }
    m_results.push_back(pending->result);
    delete pending;
    // A step cancelled in time still answers, with the cancellation.
    return m_interrupted ? nullptr : m_results.back();
}

SecretStore::Failure LibsecretCall::failure(const GError *error) const
{
    if (m_interrupted) {
        if (!m_deadline.hasExpired())
            return {0, QStringLiteral("The keyring calls were abandoned as Verbatix quit.")};
        return {0, QStringLiteral("The keyring did not answer within %1 ms.").arg(m_limit.count())};
    }
    if (!error)
        return {0, QStringLiteral("The secret service gave no reason.")};
    return {error->code, QString::fromUtf8(error->message)};
}

void LibsecretCall::abandonAll()
{
    RunningCalls &calls = runningCalls();
    const std::lock_guard guard(calls.lock);
    calls.abandoned = true;
    for (GCancellable *cancellable : calls.cancellables)
        g_cancellable_cancel(cancellable);
}
