#pragma once

#include "expansion/KeyboardMonitor.h"
#include "expansion/PasteFetchWatch.h"
#include "expansion/PastedTextLook.h"
#include "platform/Pasteboard.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <chrono>
#include <optional>

// What the selections held before an insertion, while it is not theirs
// again, and when it goes back: at once, to the insertion expanding next
// (handed over), once the user's typing pauses, or once the application has
// finished taking a paste it was still taking when its insertion ended. It
// also keeps the record of the last insertion's paste for the insertion
// after it. Content goes back only where no other program has written since,
// and never over a paste the application has not taken by the late limit:
// that expansion stays on the clipboard for the user to paste.
class SelectionRestore final : public QObject
{
    Q_OBJECT

public:
    static constexpr int selectionCount = 2;
    static int indexOf(Pasteboard::Selection selection);

    // After an insertion that held the keys of a user who was typing, the
    // user's clipboard comes back once nothing has been typed for this long
    // (the keys held are let go after the insertion): a brisk typist's next
    // key comes sooner, so abbreviations typed one after another share one
    // restore. It comes back at the longest delay whatever is typed.
    static constexpr std::chrono::milliseconds typingPause {300};
    static constexpr std::chrono::milliseconds longestRestoreDelay {1000};
    // The longest the clipboard keeps a paste the application has not
    // finished taking by the fetch limit (a starved application, a busy
    // machine, a browser asking for one more form):
    // its late request would be refused by the content put back, as older
    // than that content, and paste nothing.
    static constexpr std::chrono::milliseconds lateFetchLimit {5000};

    // The last insertion's last paste, for the insertion after it.
    struct LastPaste
    {
        quint64 window = 0;
        QList<Pasteboard::Selection> selections;
        // How often the application read it.
        quint64 reads = 1;
        // On the inserter's clock: when the insertion ended, and when the
        // restore at the late limit puts the selections back whatever the
        // application did.
        std::chrono::milliseconds endedAt {};
        std::chrono::milliseconds settledAt {};
        // The application never read it, or had not finished when the
        // insertion ended.
        bool untaken = false;
        bool unfinished = false;
        // The application read it, but its field did not show it within the
        // show limit: what the field would show once it is in. Where the
        // field still showed what it had before, the paste was dropped
        // unless the field shows it yet; where it changed otherwise, whether
        // the paste is in cannot be told.
        std::optional<PastedTextLook::Sought> notShown;
        bool dropped = false;
        // The field (its accessible identity) that took the last rich
        // content or image: a paste into it may land in a paragraph that
        // content brought. None while no such field is known.
        std::optional<quint64> richContentField;
    };

    // Times are on `clock`, the inserter's. The typing is the monitor's
    // record; none for `monitor` counts no typing: nothing waits for a pause.
    SelectionRestore(Pasteboard &pasteboard, KeyboardMonitor *monitor, const QElapsedTimer &clock);
    // The user's clipboard does not wait for a pause that will not come.
    ~SelectionRestore() override;

    // Main thread, when an insertion starts: what the selection held before
    // the insertions whose restore is still to come (handed over, else
    // awaiting a late fetch, else still being read), which the insertion now
    // puts back in their place; none when nothing waits. Either way nothing
    // waits any more.
    std::optional<Pasteboard::PendingContent> takeWaiting(Pasteboard::Selection selection);
    // Main thread: the insertion expanding next, or a pause in the typing,
    // puts the content back.
    void handOver(Pasteboard::Selection selection, const PasteboardContent &before);
    // Main thread: puts back what was handed over, unless an insertion has
    // taken it.
    void restoreHandedOver();
    // Main thread: what was handed over goes back once typing pauses,
    // unless an insertion takes it first.
    void restoreWhenTypingPauses();
    bool waitsForTypingPause() const;
    // Main thread: whether a character or space was typed since then.
    bool typedSince(std::chrono::milliseconds since) const;
    // Main thread: how many characters and spaces have been typed so far.
    qsizetype charactersTyped() const;
    // Main thread: the application has not finished taking the last paste;
    // what the selection held before goes back once it has, or at the late
    // limit, unless another program has written meanwhile.
    void restoreOnceFetched(Pasteboard::Selection selection, const PasteboardContent &before);
    // Main thread: the paste whose fetch the restore awaits; none when the
    // restore awaits none.
    std::optional<quint64> pasteAwaitingFetch() const;
    // Main thread: what the selection held before an insertion is still
    // being read from a slow owner when the insertion ends; it goes back once
    // it has come (`afterTheFetch`: once the application is done with the
    // paste), unless an insertion takes it over first or another program
    // writes the selection meanwhile.
    void restoreOnceRead(Pasteboard::Selection selection, Pasteboard::PendingContent before, bool afterTheFetch);

    // Insertion thread, under the inserter's lock: each insertion reads and
    // writes it in turn.
    LastPaste &lastPaste() { return m_lastPaste; }

signals:
    // The application never asked for the paste (`paste`, as
    // pasteAwaitingFetch() told it) by the late limit: its expansion stays on
    // the clipboard in place of what the selections held before.
    void pasteNeverTaken(quint64 paste);

private:
    // When the user last typed a character or space, on the inserter's
    // clock; none before the first.
    std::optional<std::chrono::milliseconds> lastTypedAt() const;
    void restoreIfTypingPaused();
    void putBackOnceRead(
        Pasteboard::Selection selection, const std::optional<PasteboardContent> &before, bool afterTheFetch);
    void restoreFetched();
    std::chrono::milliseconds sinceStart() const;

    Pasteboard &m_pasteboard;
    QPointer<KeyboardMonitor> m_monitor;
    const QElapsedTimer &m_clock;
    // What the selections held before an insertion whose restore was left to
    // the one expanding next, by selection. Main thread only.
    std::array<std::optional<PasteboardContent>, selectionCount> m_handedOver;
    // When what was handed over goes back at the latest. Main thread only.
    std::chrono::milliseconds m_restoreDeferredAt {};
    std::chrono::milliseconds m_restoreBy {};
    QTimer m_typingPauseTimer;
    // What the selections held before a paste not yet fetched, by selection,
    // and when it goes back regardless. Main thread only.
    std::array<std::optional<PasteboardContent>, selectionCount> m_awaitingFetch;
    std::optional<PasteFetchWatch> m_lateFetches;
    quint64 m_pasteAwaitingFetch = 0;
    std::chrono::milliseconds m_lateFetchDeadline {};
    QTimer m_lateFetchPoll;
    // What the selections held before an insertion, still being read when it
    // ended, by selection, with a count that tells a read taken over by an
    // insertion since. Main thread only.
    std::array<std::optional<Pasteboard::PendingContent>, selectionCount> m_awaitingRead;
    std::array<quint64, selectionCount> m_readsAwaited {};
    // Insertion thread, under the inserter's lock.
    LastPaste m_lastPaste;
};
