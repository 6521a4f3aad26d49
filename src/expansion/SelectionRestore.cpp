#include "expansion/SelectionRestore.h"

#include "expansion/InsertionLogging_p.h"
#include "expansion/KeyboardMonitor.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds lateFetchPollInterval {10};

constexpr std::array bothSelections {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary};

} // namespace

int SelectionRestore::indexOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? 0 : 1;
}

SelectionRestore::SelectionRestore(Pasteboard &pasteboard, KeyboardMonitor *monitor, const QElapsedTimer &clock)
    : m_pasteboard(pasteboard)
    , m_monitor(monitor)
    , m_clock(clock)
{
    m_lateFetchPoll.setInterval(lateFetchPollInterval);
    connect(&m_lateFetchPoll, &QTimer::timeout, this, &SelectionRestore::restoreFetched);
    m_typingPauseTimer.setSingleShot(true);
    connect(&m_typingPauseTimer, &QTimer::timeout, this, &SelectionRestore::restoreIfTypingPaused);
}

SelectionRestore::~SelectionRestore()
{
    if (m_typingPauseTimer.isActive())
        restoreHandedOver();
}

qsizetype SelectionRestore::charactersTyped() const
{
    return m_monitor ? m_monitor->typing().units : 0;
}

std::optional<milliseconds> SelectionRestore::lastTypedAt() const
{
    if (!m_monitor || !m_monitor->typing().lastAt.isValid())
        return std::nullopt;
    return milliseconds(m_clock.msecsTo(m_monitor->typing().lastAt));
}

std::optional<Pasteboard::PendingContent> SelectionRestore::takeWaiting(Pasteboard::Selection selection)
{
    const int index = indexOf(selection);
    std::optional<PasteboardContent> handedOver = std::exchange(m_handedOver[index], {});
    // A paste not yet fetched holds the selection, not what the user had.
    std::optional<PasteboardContent> awaitingFetch = std::exchange(m_awaitingFetch[index], {});
    std::optional<Pasteboard::PendingContent> awaitingRead = std::exchange(m_awaitingRead[index], {});
    if (handedOver || awaitingFetch)
        return QtFuture::makeReadyFuture(handedOver ? handedOver : awaitingFetch);
    return awaitingRead;
}

void SelectionRestore::handOver(Pasteboard::Selection selection, const PasteboardContent &before)
{
    m_handedOver[indexOf(selection)] = before;
}

bool SelectionRestore::typedSince(milliseconds since) const
{
    const std::optional<milliseconds> lastTyped = lastTypedAt();
    return lastTyped && *lastTyped >= since;
}

bool SelectionRestore::waitsForTypingPause() const
{
    return m_typingPauseTimer.isActive();
}

void SelectionRestore::restoreWhenTypingPauses()
{
    m_restoreDeferredAt = sinceStart();
    m_restoreBy = m_restoreDeferredAt + longestRestoreDelay;
    restoreIfTypingPaused();
}

void SelectionRestore::restoreIfTypingPaused()
{
    const milliseconds now = sinceStart();
    // The keys held were let go with the last piece taken, before the
    // restore, and counted as typed then: a pause that has come since is
    // not waited for again.
    const milliseconds lastKey = lastTypedAt().value_or(m_restoreDeferredAt);
    const milliseconds quietFrom = lastKey + typingPause;
    if (now >= quietFrom || now >= m_restoreBy) {
        m_typingPauseTimer.stop();
        restoreHandedOver();
        return;
    }
    m_typingPauseTimer.start(std::min(quietFrom, m_restoreBy) - now);
}

// Whatever put it back, nothing handed over is left for a pause to put back:
// a pause timed for it would otherwise put back what the insertion taking it
// over hands over in turn, ahead of the one expanding next.
void SelectionRestore::restoreHandedOver()
{
    m_typingPauseTimer.stop();
    for (const Pasteboard::Selection selection : bothSelections) {
        std::optional<PasteboardContent> &handedOver = m_handedOver[indexOf(selection)];
        if (handedOver && m_pasteboard.changedSinceOurWrite(selection)) {
            logWrittenSinceThePaste(selection);
        } else if (handedOver) {
            qCDebug(lcTextInserter) << "the selection handed over is put back";
            m_pasteboard.restore(selection, *handedOver);
        }
        handedOver.reset();
    }
}

void SelectionRestore::restoreOnceFetched(Pasteboard::Selection selection, const PasteboardContent &before)
{
    m_awaitingFetch[indexOf(selection)] = before;
    QList<Pasteboard::Selection> awaiting;
    for (const Pasteboard::Selection each : bothSelections) {
        if (m_awaitingFetch[indexOf(each)])
            awaiting.append(each);
    }
    const milliseconds now = sinceStart();
    ++m_pasteAwaitingFetch;
    m_lateFetches.emplace(m_pasteboard, awaiting, now);
    m_lateFetchDeadline = now + lateFetchLimit;
    m_lateFetchPoll.start();
}

void SelectionRestore::restoreOnceRead(
    Pasteboard::Selection selection, Pasteboard::PendingContent before, bool afterTheFetch)
{
    const int index = indexOf(selection);
    const quint64 read = ++m_readsAwaited[index];
    // The insertion that takes the read over waits for what it gives.
    m_awaitingRead[index] = before.then(
        this, [this, selection, index, read, afterTheFetch](const std::optional<PasteboardContent> &content) {
            if (m_readsAwaited[index] == read && std::exchange(m_awaitingRead[index], {}))
                putBackOnceRead(selection, content, afterTheFetch);
            return content;
        });
}

// While the user's typing has not paused, it goes back with the rest at the
// pause.
void SelectionRestore::putBackOnceRead(
    Pasteboard::Selection selection, const std::optional<PasteboardContent> &before, bool afterTheFetch)
{
    if (!before) {
        logUnreadSnapshot(selection);
    } else if (m_pasteboard.changedSinceOurWrite(selection)) {
        logWrittenSinceThePaste(selection);
    } else if (afterTheFetch) {
        restoreOnceFetched(selection, *before);
    } else if (waitsForTypingPause()) {
        handOver(selection, *before);
    } else {
        qCDebug(lcTextInserter) << "the selection is put back once it has been read";
        m_pasteboard.restore(selection, *before);
    }
}

std::optional<quint64> SelectionRestore::pasteAwaitingFetch() const
{
    const bool awaiting = std::any_of(
        m_awaitingFetch.begin(), m_awaitingFetch.end(), [](const auto &before) { return before.has_value(); });
    return awaiting ? std::optional(m_pasteAwaitingFetch) : std::nullopt;
}

// The same rule as the insertion's wait; at the late limit the content goes
// back unless a request is being served, or the application never asked
// for the paste: the Backspaces deleted the abbreviation for it, and what
// the selections held before would take the expansion's place. An
// insertion that took the selections over has emptied the slots.
void SelectionRestore::restoreFetched()
{
    const bool awaiting = pasteAwaitingFetch().has_value();
    const milliseconds now = sinceStart();
    const bool done = m_lateFetches && m_lateFetches->isDone(now);
    const bool late = now >= m_lateFetchDeadline && !(m_lateFetches && m_lateFetches->isServing());
    if (awaiting && !done && !late)
        return;
    m_lateFetchPoll.stop();
    const bool neverTaken = awaiting && m_lateFetches && !m_lateFetches->wasFetched();
    m_lateFetches.reset();
    if (neverTaken) {
        qCWarning(lcTextInserter) << "the application never asked for the pasted text, also not in the"
                                  << lateFetchLimit.count()
                                  << "ms after the insertion; the expansion stays on the clipboard";
        // Another program's copy since has taken the expansion's place.
        const bool kept = std::any_of(bothSelections.begin(), bothSelections.end(), [this](Pasteboard::Selection each) {
            return m_awaitingFetch[indexOf(each)] && !m_pasteboard.changedSinceOurWrite(each);
        });
        m_awaitingFetch.fill(std::nullopt);
        if (kept)
            emit pasteNeverTaken(m_pasteAwaitingFetch);
        return;
    }
    if (awaiting && !done)
        qCWarning(lcTextInserter) << "the application did not finish fetching the pasted text within"
                                  << lateFetchLimit.count() << "ms; the clipboard is put back";
    for (const Pasteboard::Selection selection : bothSelections) {
        std::optional<PasteboardContent> before = std::exchange(m_awaitingFetch[indexOf(selection)], {});
        if (before && m_pasteboard.changedSinceOurWrite(selection)) {
            logWrittenSinceThePaste(selection);
        } else if (before) {
            qCDebug(lcTextInserter) << "the selection is put back once the application is done with the paste";
            m_pasteboard.restore(selection, *before);
        }
    }
}

milliseconds SelectionRestore::sinceStart() const
{
    return milliseconds(m_clock.elapsed());
}
