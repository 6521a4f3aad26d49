#pragma once

#include "expansion/OwnKeyLedger.h"
#include "expansion/SelectionRestore.h"
#include "expansion/TextInserter.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/KeySynthesizer.h"
#include "platform/PasteChord.h"

#include <QList>
#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>

// The inserter's one log category, defined with the run.
Q_DECLARE_LOGGING_CATEGORY(lcTextInserter)

// What one insertion pastes and how it paces itself.
struct InsertionPlan
{
    QString typedText;
    bool deletesDelimiter = false;
    // One entry per piece. Text pieces carry their text and an empty
    // content; other pieces their content and an empty text. The last piece
    // is a text piece: it takes the trailing text.
    QList<PasteboardContent> contents;
    QStringList texts;
    QList<KeystrokeAction> keystrokes;
    std::optional<qsizetype> cursorPosition;
    // After the Backspaces (paste at the caret: none).
    std::chrono::milliseconds pauseAfterDeletion {5};
    // After each paste key's first 30 ms: the segmented insertion lets the
    // application settle before the next piece, longer after the last.
    std::chrono::milliseconds settleBetweenPieces {0};
    std::chrono::milliseconds settleAfterLastPiece {0};
};

// What the inserter lends one run for the run's length; the run reaches the
// inserter through this alone. Each part says which thread may touch it.
struct InsertionRunContext
{
    // The keys and the hold on the run's thread; the selections, the
    // workspace and the accessibility service on the main thread only,
    // through the gate.
    const TextInserter::Collaborators &collaborators;
    // The run's thread, under the inserter's lock.
    InsertionPacer &pacer;
    std::chrono::milliseconds gateLimit;
    std::chrono::milliseconds lateStartLimit;
    // Any thread: decisions, the hold and the restore are timed on it.
    const QElapsedTimer &clock;
    // Main thread only, through the gate.
    TrailingKeyWatcher &trailingKeys;
    const QHash<int, TextInserter::Decided> &decisions;
    // Main thread through the gate, but for the last paste's record: the
    // run's thread, under the inserter's lock.
    SelectionRestore &restore;
    // Guarded.
    RunningKeyLedger &runningLedger;
    // A CopyReason, or -1: written on the main thread, taken on any.
    std::atomic<int> &copiedInstead;
    // Tests only: called on the main thread.
    const std::function<void()> &afterKeyboardsHeld;
};

// One insertion from its first write to its restore, on the inserter's
// thread, holding the inserter's lock. It keeps its own snapshots.
class InsertionRun
{
public:
    InsertionRun(const InsertionRunContext &context, InsertionPlan plan);

    bool perform();

private:
    enum class Typed { untilNow, beforeOurLastKey };
    enum class Pace { usual, atOnce };
    // Why nothing is typed: for the notice, and in words for the log.
    struct Refusal
    {
        CopyReason reason;
        QString why;
    };

    bool hop(const std::function<void()> &work);
    QList<SyntheticKey> requiredKeys() const;
    qsizetype firstPieceToPaste() const;
    qsizetype lastPieceToPaste() const;
    // Whether keys of ours go out after the piece is pasted (a keystroke,
    // the caret's move back to its mark).
    bool typesAfter(qsizetype piece) const;
    bool hasContent(qsizetype piece) const;
    PasteboardContent contentOf(qsizetype piece) const;
    QString textPastedBy(qsizetype piece) const;

    // Main-thread steps.
    void snapshotSelections();
    void keepSnapshot(Pasteboard::Selection selection, PasteboardContent &snapshot);
    bool writeFirst(qsizetype piece);
    bool writePiece(qsizetype piece);
    void restore();
    QString takeTrailingText(Typed typed = Typed::untilNow);
    void insertTrailingText(const QString &text);

    // Ends the ledger of our keys with the run, once the echoes of the keys
    // the display has already recorded have come back.
    void endOwnKeys();
    bool pressKey(SyntheticKey key);
    bool pressKeys(SyntheticKey key, qsizetype count, Pace pace = Pace::usual);
    bool pressBackspaces(qsizetype count);
    bool sendPasteChord();
    bool pastePiece(qsizetype piece, bool written);
    bool absorbTrailingText(const std::function<void()> &atOnce = {});
    void waitUntilFetched(std::chrono::milliseconds pasteKeyAt);
    // Before anything is written: the rest of the last insertion's paste.
    void waitForTheEarlierPaste();
    // After the last paste, for the next insertion.
    void noteTheLastPaste();
    // None when an abbreviation completed meanwhile expands next.
    std::chrono::milliseconds settleAfterTheLastPiece();
    // Before a write over the last paste: false when it was never taken.
    bool lateFetchCame();
    // Whether the last paste's watch found it done before the time; notes
    // whether it still awaits its fetch.
    bool waitUntilDone(std::chrono::milliseconds until);
    // Whether `watch` found its paste done before the time.
    bool waitUntilDone(PasteFetchWatch &watch, std::chrono::milliseconds until);
    // Before the restore: the rest of the fetch limit for the last paste.
    void waitForTheLastPaste();
    // A pause after a paste key that keeps looking at the application's
    // requests while the paste is not done.
    void pauseWatchingTheFetch(std::chrono::milliseconds duration);
    // Whether the caret goes back to a mark after the last piece.
    bool caretGoesBack() const;
    void placeCaret();
    bool moveCaretThroughAccessibility(qsizetype back, const QString &typedAfter);
    void stopWatching();
    void endWatch();
    // From the first write to the end of the run, or to a paste key near
    // the hold's ceiling.
    void holdUserKeys();
    // Whether the hold will still hold the user's keys after the span.
    bool holdLastsFor(std::chrono::milliseconds span) const;
    // The run ends the hold before a span it would not outlast, so that its
    // ceiling never falls inside one.
    void letGoUnlessHeldFor(std::chrono::milliseconds span, const char *before);
    void letUserKeysGo();
    // Main thread.
    quint64 pasteTarget() const;
    // Main thread. None while our keys reach the window the abbreviation
    // was typed in; else why they would not.
    std::optional<Refusal> whyKeysWouldGoElsewhere() const;
    // Main thread. None unless a Return of the user's has already sent
    // the terminal's line; else why nothing may be typed.
    std::optional<Refusal> whyTheLineHasGone() const;
    // Main thread. None unless the insertion started late and a key typed
    // meanwhile did more than add text; else why nothing may be typed.
    std::optional<Refusal> whyKeysCannotBeAccountedFor() const;
    // Main thread. None unless the insertion before, in this window, ended
    // with its paste never taken after this abbreviation was typed; else
    // why nothing may be typed.
    std::optional<Refusal> whyTheEarlierPasteLeavesKeysUnaccounted() const;
    // Main thread: the whole expansion goes on the clipboard, no key is sent.
    void copyInstead(const Refusal &refusal);
    // Before each piece after the first.
    bool keysStillGoWhereTyped();

    // On the inserter's clock.
    std::chrono::milliseconds sinceStart() const;

    InsertionRunContext m_context;
    InsertionPlan m_plan;
    KeySynthesizer *m_keys;
    Pasteboard &m_pasteboard;
    InsertionPacer &m_pacer;

    PasteChord m_chord;
    // The window the paste keys go to; only its program's requests for the
    // content count as the paste. 0 when no window is known: anybody's do.
    quint64 m_pasteTarget = 0;
    bool m_wroteAny = false;
    qsizetype m_pieceOnClipboard = -1;
    std::array<PasteboardContent, SelectionRestore::selectionCount> m_firstSnapshots;
    std::array<std::optional<PasteboardContent>, SelectionRestore::selectionCount> m_secondSnapshots;
    // The content to put back could not be read: nothing is.
    std::array<bool, SelectionRestore::selectionCount> m_unreadable {};
    bool m_holdsUserKeys = false;
    // When the hold reaches its ceiling, on the pacer's clock.
    std::chrono::milliseconds m_holdEndsAt {};
    // When the hold began, on the inserter's clock; none when the user's
    // keys were not held. Kept after the hold has let them go.
    std::optional<std::chrono::milliseconds> m_heldUserKeysFrom;
    bool m_deviceGrabbedElsewhere = false;
    bool m_copiedInstead = false;
    // A paste key went out and the application is not done with its content
    // yet, by the rule of the last paste's watch.
    bool m_pasteAwaitsFetch = false;
    std::optional<PasteFetchWatch> m_lastPasteFetches;
    std::chrono::milliseconds m_lastPasteKeyAt {};
    bool m_watching = false;
    std::optional<int> m_decision;
    OwnKeyLedger m_ownKeys;
    // The text after the caret mark, where the caret goes back to; empty
    // when it stays at the end.
    QString m_textAfterMark;
};
