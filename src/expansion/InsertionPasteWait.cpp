#include "expansion/InsertionPasteWait.h"

#include "expansion/InsertionHold.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/InsertionPacer.h"

#include <algorithm>

using std::chrono::milliseconds;

namespace {

constexpr milliseconds fetchPoll {1};
// A look at the field costs a main-thread turn of well under a millisecond.
constexpr milliseconds showLookInterval {10};

} // namespace

InsertionPasteWait::InsertionPasteWait(Pasteboard &pasteboard, InsertionPacer &pacer, InsertionHold &hold,
    const QElapsedTimer &clock, SelectionRestore::LastPaste &lastPaste, milliseconds fetchLimit, milliseconds gateLimit)
    : m_pasteboard(pasteboard)
    , m_pacer(pacer)
    , m_hold(hold)
    , m_clock(clock)
    , m_lastPaste(lastPaste)
    , m_fetchLimit(fetchLimit)
    , m_gateLimit(gateLimit)
{ }

milliseconds InsertionPasteWait::sinceStart() const
{
    return milliseconds(m_clock.elapsed());
}

// The last paste owns the clipboard until the application is done with it:
// a write now would hand it the next piece in place of a form it still asks
// for. It is waited for as long as the clipboard keeps a late paste; one not
// finished by then stops the insertion, and the restore still waits for it.
// One never asked for is waited for no more.
bool InsertionPasteWait::lateFetchCame()
{
    if (!m_pasteAwaitsFetch)
        return true;
    if (!waitUntilDone(m_lastPasteKeyAt + SelectionRestore::lateFetchLimit)) {
        m_lastPasteNeverTaken = !m_lastPasteFetches->wasFetched();
        if (m_lastPasteNeverTaken) {
            m_pasteAwaitsFetch = false;
            qCWarning(lcTextInserter) << "the insertion stops: the application never asked for the pasted text within"
                                      << SelectionRestore::lateFetchLimit.count() << "ms of the paste key";
        } else {
            qCWarning(lcTextInserter) << "the insertion stops: the application still asked for the pasted content"
                                      << SelectionRestore::lateFetchLimit.count() << "ms after the paste key";
        }
        return false;
    }
    qCDebug(lcTextInserter) << "the application was done with the pasted text by"
                            << (m_pacer.elapsed() - m_lastPasteKeyAt).count() << "ms after the paste key";
    // As after a paste taken in time: the answer has gone out before our
    // next key.
    m_hold.runOnMain([] {}, m_gateLimit);
    return true;
}

// An application that handles keys while its read of the clipboard is
// under way (GTK 3) moves its caret on keys sent before it has the paste,
// and pastes where they left it.
bool InsertionPasteWait::lastPasteTakenInTheEnd()
{
    if (!m_lastPasteFetches)
        return true;
    PasteFetchWatch &watch = *m_lastPasteFetches;
    if (isTaken(watch))
        return true;
    if (!waitUntilTaken(watch, m_lastPasteKeyAt + SelectionRestore::lateFetchLimit))
        return false;
    // The answer has gone out before our next key.
    m_hold.runOnMain([] {}, m_gateLimit);
    return true;
}

// A form asked for and answered, none being served.
bool InsertionPasteWait::isTaken(PasteFetchWatch &watch)
{
    m_pasteAwaitsFetch = !watch.isDone(m_pacer.elapsed());
    return watch.wasFetched() && !watch.isServing();
}

bool InsertionPasteWait::waitUntilTaken(PasteFetchWatch &watch, milliseconds until)
{
    bool taken = isTaken(watch);
    while (!taken && m_pacer.elapsed() < until) {
        m_hold.pause(fetchPoll);
        taken = isTaken(watch);
    }
    return taken;
}

bool InsertionPasteWait::waitUntilDone(milliseconds until)
{
    m_pasteAwaitsFetch = !waitUntilDone(*m_lastPasteFetches, until);
    return !m_pasteAwaitsFetch;
}

bool InsertionPasteWait::waitUntilDone(PasteFetchWatch &watch, milliseconds until)
{
    bool done = watch.isDone(m_pacer.elapsed());
    while (!done && m_pacer.elapsed() < until) {
        m_hold.pause(fetchPoll);
        done = watch.isDone(m_pacer.elapsed());
    }
    return done;
}

// The keys typed on may go once the application has taken the content (a
// form asked for and answered, none being served): it pastes before it
// handles them. The content stays on the clipboard until the paste is done
// by the watch's rule: the pauses after the paste key count towards that
// quiet time, and the next write or the restore waits for the rest.
// An application that has not taken it when the hold nears its ceiling
// gets the keys held from the run, not from the ceiling: after the paste
// key and before any key of ours that follows. One that reads the
// clipboard as it handles the paste key (the browsers, Qt) pastes before
// it handles them, and the caret's way back to a mark goes over them too;
// one that handles keys while its read is under way may put them before
// the paste, which no hold within its ceiling could prevent.
InsertionPasteWait::Fetch InsertionPasteWait::waitUntilFetched(
    const QList<Pasteboard::Selection> &selections, quint64 window, milliseconds pasteKeyAt)
{
    PasteFetchWatch &watch = m_lastPasteFetches.emplace(
        m_pasteboard, selections, pasteKeyAt, m_lastPaste.window == window ? m_lastPaste.reads : 1);
    const bool taken = waitUntilTaken(watch, pasteKeyAt + m_fetchLimit);
    const Fetch fetch {taken, taken && m_hold.isHeld()};
    if (!watch.wasFetched())
        qCWarning(lcTextInserter) << "the application did not fetch the pasted text within" << m_fetchLimit.count()
                                  << "ms of the paste key";
    else if (watch.isServing())
        qCWarning(lcTextInserter) << "a request for the pasted content was still being served at the limit";
    else
        qCDebug(lcTextInserter) << "the application took the pasted content"
                                << (watch.lastRequestAt() - pasteKeyAt).count() << "ms after the paste key";
    // The bytes are handed out on the main thread; once it has ended that
    // turn, a request under way has been answered, ahead of any key let go.
    m_hold.runOnMain([] {}, m_gateLimit);
    m_lastPasteKeyAt = pasteKeyAt;
    return fetch;
}

// The application may still be pasting what the last insertion offered, or
// not have taken it yet: a write now would change what it pastes, or make it
// paste nothing, and our Backspaces could land before the paste. It is
// waited for until the restore at the late limit settles it.
void InsertionPasteWait::waitForTheEarlierPaste()
{
    if (!std::exchange(m_lastPaste.unfinished, false))
        return;
    PasteFetchWatch watch(m_pasteboard, m_lastPaste.selections, m_pacer.elapsed());
    const milliseconds until = m_pacer.elapsed() + std::max(milliseconds(0), m_lastPaste.settledAt - sinceStart());
    waitUntilDone(watch, until);
    if (watch.wasFetched())
        m_lastPaste.untaken = false;
}

void InsertionPasteWait::noteTheLastPaste(quint64 window, const QList<Pasteboard::Selection> &selections)
{
    m_lastPaste.window = window;
    m_lastPaste.selections = selections;
    m_lastPaste.endedAt = sinceStart();
    m_lastPaste.untaken = !m_lastPasteFetches || !m_lastPasteFetches->wasFetched();
    m_lastPaste.notShown = m_pasteNotShown;
    m_lastPaste.dropped = m_pasteDropped;
    m_lastPaste.unfinished = m_pasteAwaitsFetch;
    m_lastPaste.settledAt
        = m_lastPaste.endedAt + SelectionRestore::lateFetchLimit - (m_pacer.elapsed() - m_lastPasteKeyAt);
    if (!m_lastPaste.untaken)
        m_lastPaste.reads = m_lastPasteFetches->answered();
}

// A request for another form that came during the pause counts from when it
// came, not from when the insertion next looks: the quiet before the next
// write or the restore then ends when it should.
void InsertionPasteWait::pauseWatchingTheFetch(milliseconds duration)
{
    const milliseconds until = m_pacer.elapsed() + duration;
    while (m_pasteAwaitsFetch && m_pacer.elapsed() < until) {
        m_hold.pause(std::min(fetchPoll, until - m_pacer.elapsed()));
        m_pasteAwaitsFetch = !m_lastPasteFetches->isDone(m_pacer.elapsed());
    }
    if (m_pacer.elapsed() < until)
        m_hold.pause(until - m_pacer.elapsed());
}

void InsertionPasteWait::waitForTheLastPaste()
{
    if (!m_pasteAwaitsFetch || waitUntilDone(m_lastPasteKeyAt + m_fetchLimit))
        return;
    const PasteFetchWatch &watch = *m_lastPasteFetches;
    if (!watch.wasFetched())
        qCWarning(lcTextInserter) << "the application has not asked for the pasted text; the clipboard keeps it until "
                                     "it does, and for good unless it does within"
                                  << SelectionRestore::lateFetchLimit.count() << "ms";
    else if (watch.isServing())
        qCWarning(lcTextInserter) << "a request for the pasted content was still being served at the limit; the "
                                     "clipboard is put back once it is done";
    else
        qCWarning(lcTextInserter) << "the application still asked for the pasted content at the limit, last"
                                  << (watch.lastRequestAt() - m_lastPasteKeyAt).count()
                                  << "ms after the paste key; the clipboard is put back once it is done";
}

// Chromium drops a paste when the clipboard's owner changes between its read
// and its insertion; the insertion comes later than any quiet after the
// read could safely cover on a busy machine.
void InsertionPasteWait::waitUntilShown(const PastedTextLook::Sought &sought, const Look &look)
{
    using Shows = PastedTextLook::Shows;
    m_pasteNotShown.reset();
    m_pasteDropped = false;
    if (!m_lastPasteFetches || !m_lastPasteFetches->wasFetched())
        return;
    const milliseconds readAt = m_lastPasteFetches->lastRequestAt();
    // A field busy inserting the paste may leave a look unanswered (GTK 4
    // does for a few hundred ms): it is looked at again for as long as a
    // field that does not answer is given, and once it has answered, up to
    // the show limit.
    bool answered = false;
    for (;;) {
        const Shows shows = look(sought);
        switch (shows) {
        case Shows::text:
        case Shows::changed:
            qCDebug(lcTextInserter) << (shows == Shows::text ? "the field shows the pasted text" : "the field changed")
                                    << (m_pacer.elapsed() - readAt).count() << "ms after the application's read";
            // The paste is in: no later request of the application's is one
            // it waits for, unless one is being answered right now.
            if (!m_lastPasteFetches->isServing())
                m_pasteAwaitsFetch = false;
            return;
        case Shows::noField:
            return;
        case Shows::unreadable:
        case Shows::busy:
        case Shows::notFound:
            break;
        case Shows::notYet:
        case Shows::changedOtherwise:
            answered = true;
            break;
        }
        const milliseconds lookedUntil = readAt + (answered ? showLimit : unreadableFieldWait);
        // Only a field that answers the last look unchanged but for keys
        // typed tells that the paste was dropped; one busy then may be
        // inserting it, and one changed otherwise may have it or not.
        if (m_pacer.elapsed() >= lookedUntil) {
            if (shows == Shows::notYet || shows == Shows::changedOtherwise) {
                m_pasteNotShown = sought;
                m_pasteDropped = shows == Shows::notYet;
                qCWarning(lcTextInserter).noquote()
                    << "the field did not show the pasted text within" << showLimit.count()
                    << "ms of the application's read:"
                    << (m_pasteDropped ? "the application dropped the paste"
                                       : "it changed otherwise, and whether the paste is in cannot be told");
            } else if (answered) {
                qCInfo(lcTextInserter) << "the field was busy" << showLimit.count()
                                       << "ms after the application's read: the paste is not taken for dropped";
            }
            return;
        }
        pauseWatchingTheFetch(std::min(showLookInterval, lookedUntil - m_pacer.elapsed()));
    }
}

// A busy application may show a paste long after the show limit (GTK 4 on a
// loaded machine inserts it seconds after its read): a field that shows it
// now, or has changed since the paste key as the paste would change it, had
// it after all, and with it the keys its Backspaces deleted. A field still
// unchanged, or one that does not tell, keeps it not shown.
void InsertionPasteWait::lookAgainForThePasteNotShown(const Look &look)
{
    if (!m_lastPaste.notShown)
        return;
    if (const PastedTextLook::Shows shows = look(*m_lastPaste.notShown);
        shows != PastedTextLook::Shows::text && shows != PastedTextLook::Shows::changed)
        return;
    qCInfo(lcTextInserter) << "the field shows the paste of the expansion before after all: it was late";
    m_lastPaste.notShown.reset();
    m_lastPaste.dropped = false;
}
