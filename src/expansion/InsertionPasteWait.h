#pragma once

#include "expansion/PasteFetchWatch.h"
#include "expansion/PastedTextLook.h"
#include "expansion/SelectionRestore.h"

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <optional>

class InsertionHold;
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
    // A browser inserts what it read a moment later (from its read, 13 ms
    // in the median, 121 ms at the 99th percentile and 704 ms at worst on a
    // machine loaded 15 to 31), and its field shows the text up to some
    // 190 ms after that. A field that can be read and has not shown the
    // paste this long after the read never will: the paste was dropped.
    static constexpr std::chrono::milliseconds showLimit {1500};
    // A field that does not answer is given the slowest insertion seen,
    // with a little to spare.
    static constexpr std::chrono::milliseconds unreadableFieldWait {750};

    // `fetchLimit` is the longest wait for the application's fetch, from the
    // paste key; `clock` is the inserter's. A wait the hold would not
    // outlast ends the hold before its ceiling (InsertionHold::pause()).
    InsertionPasteWait(Pasteboard &pasteboard, InsertionPacer &pacer, InsertionHold &hold, const QElapsedTimer &clock,
        SelectionRestore::LastPaste &lastPaste, std::chrono::milliseconds fetchLimit,
        std::chrono::milliseconds gateLimit);

    // Before anything is written: the rest of the last insertion's paste.
    void waitForTheEarlierPaste();
    // How the wait for the application's fetch ended.
    struct Fetch
    {
        // The application took the content within the fetch limit.
        bool taken = false;
        // The user's keys were still held when it had.
        bool whileKeysHeld = false;
    };
    // After a paste key to `window`: until the application has taken the
    // content, at most the fetch limit.
    Fetch waitUntilFetched(
        const QList<Pasteboard::Selection> &selections, quint64 window, std::chrono::milliseconds pasteKeyAt);
    // Before a write over the last paste: false when the application had not
    // finished taking it by the late limit.
    bool lateFetchCame();
    // Before keys that move the caret: whether the application has taken
    // the last paste, waited for up to the late limit.
    bool lastPasteTakenInTheEnd();
    // The application never asked for the last paste by the late limit: it
    // is waited for no more.
    bool lastPasteNeverTaken() const { return m_lastPasteNeverTaken; }
    // Something else took the last paste's place on the clipboard: it is
    // waited for no more.
    void forgetTheLastPaste() { m_pasteAwaitsFetch = false; }
    // A pause after a paste key that keeps looking at the application's
    // requests while the paste is not done.
    void pauseWatchingTheFetch(std::chrono::milliseconds duration);
    // Before the restore: the rest of the fetch limit for the last paste.
    void waitForTheLastPaste();
    // Looks at the field for a paste; runs on the run's thread.
    using Look = std::function<PastedTextLook::Shows(const PastedTextLook::Sought &)>;

    // Before anything else owns the clipboard (the next insertion's first
    // write, the restore, giving the clipboard up): until `look` finds the
    // last paste, `sought`, in the field, at most the show limit from the
    // application's read once the field has answered a look, else for as
    // long as a field that cannot be read is given. Nothing when the paste
    // was not taken. A field that shows the paste ends the wait for the
    // application's requests too.
    void waitUntilShown(const PastedTextLook::Sought &sought, const Look &look);
    // Before the first write: the last insertion's paste, which its field
    // did not show, is looked for once more.
    void lookAgainForThePasteNotShown(const Look &look);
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
    // Whether the application has taken the paste `watch` is for, at once or
    // before the time; notes whether it still awaits its fetch.
    bool isTaken(PasteFetchWatch &watch);
    bool waitUntilTaken(PasteFetchWatch &watch, std::chrono::milliseconds until);
    std::chrono::milliseconds sinceStart() const;

    Pasteboard &m_pasteboard;
    InsertionPacer &m_pacer;
    InsertionHold &m_hold;
    const QElapsedTimer &m_clock;
    SelectionRestore::LastPaste &m_lastPaste;
    std::chrono::milliseconds m_fetchLimit;
    std::chrono::milliseconds m_gateLimit;
    bool m_pasteAwaitsFetch = false;
    bool m_lastPasteNeverTaken = false;
    std::optional<PastedTextLook::Sought> m_pasteNotShown;
    bool m_pasteDropped = false;
    std::optional<PasteFetchWatch> m_lastPasteFetches;
    std::chrono::milliseconds m_lastPasteKeyAt {};
};
