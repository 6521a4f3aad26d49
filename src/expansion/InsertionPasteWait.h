#pragma once

#include "expansion/PasteFetchWatch.h"
#include "expansion/SelectionRestore.h"

#include <QElapsedTimer>

#include <chrono>
#include <optional>

class InsertionPacer;

// One insertion's waits for the application to take what it pastes, and for
// the rest of the insertion before's last paste; at its end, the record of
// its last paste for the insertion after it.
//
// The run's thread only, under the inserter's lock, like the last paste's
// record; the restore reads awaitsFetch() on the main thread in a hop, which
// the run's thread waits for.
class InsertionPasteWait
{
public:
    // `fetchLimit` is the longest wait for the application's fetch, from the
    // paste key; `clock` is the inserter's.
    InsertionPasteWait(Pasteboard &pasteboard, InsertionPacer &pacer, const QElapsedTimer &clock,
        SelectionRestore::LastPaste &lastPaste, std::chrono::milliseconds fetchLimit,
        std::chrono::milliseconds gateLimit);

    // Before anything is written: the rest of the last insertion's paste.
    void waitForTheEarlierPaste();
    // After a paste key to `window`: until the application has taken the
    // content, at most the fetch limit.
    void waitUntilFetched(
        const QList<Pasteboard::Selection> &selections, quint64 window, std::chrono::milliseconds pasteKeyAt);
    // Before a write over the last paste: false when it was never taken.
    bool lateFetchCame();
    // A pause after a paste key that keeps looking at the application's
    // requests while the paste is not done.
    void pauseWatchingTheFetch(std::chrono::milliseconds duration);
    // Before the restore: the rest of the fetch limit for the last paste.
    void waitForTheLastPaste();
    // After the last paste, for the next insertion.
    void noteTheLastPaste(quint64 window, const QList<Pasteboard::Selection> &selections);

    // A paste key went out and the application is not done with its content
    // yet, by the rule of the last paste's watch.
    bool awaitsFetch() const { return m_pasteAwaitsFetch; }

private:
    // Whether the last paste's watch found it done before the time; notes
    // whether it still awaits its fetch.
    bool waitUntilDone(std::chrono::milliseconds until);
    // Whether `watch` found its paste done before the time.
    bool waitUntilDone(PasteFetchWatch &watch, std::chrono::milliseconds until);
    std::chrono::milliseconds sinceStart() const;

    Pasteboard &m_pasteboard;
    InsertionPacer &m_pacer;
    const QElapsedTimer &m_clock;
    SelectionRestore::LastPaste &m_lastPaste;
    std::chrono::milliseconds m_fetchLimit;
    std::chrono::milliseconds m_gateLimit;
    bool m_pasteAwaitsFetch = false;
    std::optional<PasteFetchWatch> m_lastPasteFetches;
    std::chrono::milliseconds m_lastPasteKeyAt {};
};
