#include "expansion/InsertionRun_p.h"

#include "base/Logging.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/TrailingKeyWatcher.h"

using std::chrono::milliseconds;

// After our last key nothing of the restore can come too late: a main
// thread too busy for the hop gets it once it is free, ahead of the next
// insertion's first step, or the expansion would stay on the user's
// clipboard.
void InsertionRun::restore()
{
    m_selections.awaitSnapshots();
    const std::function<void()> restoreOnMain = restoreStep();
    if (hop(restoreOnMain))
        return;
    qCWarning(lcTextInserter) << "the main thread was busy for over" << m_context.gateLimit.count()
                              << "ms after the insertion; the clipboard is put back once it is free";
    QMetaObject::invokeMethod(&m_context.restore, restoreOnMain, Qt::QueuedConnection);
}

// What the run knows is taken now; what the main thread knows (an
// abbreviation completed meanwhile, the typing) when the step runs. The
// step outlives the run.
std::function<void()> InsertionRun::restoreStep()
{
    TrailingKeyWatcher *watcher = &m_context.trailingKeys;
    SelectionRestore *restore = &m_context.restore;
    const std::optional<milliseconds> heldFrom = m_hold.heldFrom();
    auto selections = std::make_shared<InsertionSelections>(m_selections);
    return [watcher, restore, selections, heldFrom, decision = m_decision, keep = m_keptOnClipboard,
               awaitsFetch = m_pasteWait.awaitsFetch()] {
        watcher->catchUp();
        // What did not land stays on the clipboard in place of what it held.
        if (!keep)
            putTheSelectionsBack(*selections, *watcher, *restore, decision, awaitsFetch, heldFrom);
        // Last: the keys held back since the decision go to the application
        // once the clipboard is its own again.
        if (decision)
            watcher->stop(*decision);
    };
}

// An abbreviation completed meanwhile expands next: the selections are put
// back once, after its insertion. While the user types on, one may still be
// completed: the restore waits for a pause in the typing.
void InsertionRun::putTheSelectionsBack(InsertionSelections &selections, const TrailingKeyWatcher &watcher,
    SelectionRestore &restore, std::optional<int> decision, bool awaitsFetch, std::optional<milliseconds> heldFrom)
{
    const bool handOver = decision && watcher.currentDecision() == decision && watcher.hasWaitingDecision();
    const bool untilTypingPauses
        = !handOver && !awaitsFetch && heldFrom && restore.typedSince(*heldFrom - SelectionRestore::typingPause);
    using PutBack = InsertionSelections::PutBack;
    PutBack putBack = PutBack::now;
    if (handOver || untilTypingPauses)
        putBack = PutBack::handedOver;
    else if (awaitsFetch)
        putBack = PutBack::onceFetched;
    selections.restore(putBack);
    if (untilTypingPauses)
        restore.restoreWhenTypingPauses();
}

// A monitor that is stopped (expansion paused) reports none of them.
void InsertionRun::endOwnKeys()
{
    if (m_keys.ledger().awaitsEcho(OwnKeyLedger::Reader::detector))
        hop([&] { m_context.trailingKeys.catchUp(); });
    m_context.runningLedger.set(nullptr);
}

// The watcher lives on the main thread; the restore hop stops it there, and
// a run that never reached it leaves the stop to the main thread's queue.
void InsertionRun::endWatch()
{
    if (!m_decision)
        return;
    TrailingKeyWatcher *watcher = &m_context.trailingKeys;
    QMetaObject::invokeMethod(
        watcher, [watcher, decision = *m_decision] { watcher->stop(decision); }, Qt::QueuedConnection);
}
