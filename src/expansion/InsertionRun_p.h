#pragma once

#include "expansion/AccessibleCaretMove.h"
#include "expansion/InsertionChecks.h"
#include "expansion/InsertionHold.h"
#include "expansion/InsertionKeys.h"
#include "expansion/InsertionPasteWait.h"
#include "expansion/InsertionRunContext_p.h"
#include "expansion/InsertionSelections.h"

#include <functional>
#include <optional>

// One insertion from its first write to its restore, on the inserter's
// thread, holding the inserter's lock. It walks the road in order: the
// checks and the first write, the Backspaces, each piece's paste and
// keystroke, the caret's way back to its mark, the restore. What it needs on
// the way has one owner each: the hold and the reckoning of its end
// (InsertionHold), its keys and their ledger (InsertionKeys), the waits for
// the application's fetch (InsertionPasteWait), the selections' snapshots
// and writes (InsertionSelections), the checks (InsertionChecks).
//
// Its steps that touch the selections or what was typed run on the main
// thread through the gate (hop()); the run's thread waits for each, so a
// step and the run never run at once.
//
// Its definitions are split by concern: the road itself (InsertionRun.cpp),
// the copy in its place (InsertionRunCopy.cpp), the keys typed on
// (InsertionRunTrailingText.cpp), the caret's way back to its mark
// (InsertionRunCaret.cpp), the looks at the field (InsertionRunFieldLook.cpp)
// and the restore at its end (InsertionRunRestore.cpp).
class InsertionRun
{
public:
    InsertionRun(const InsertionRunContext &context, InsertionPlan plan);

    bool perform();

private:
    enum class Typed { untilNow, beforeOurLastKey };
    // How the first step ended: refused (copied instead), with the first
    // piece written, with that write failed, or with nothing to paste yet.
    enum class FirstStep { refused, written, notWritten, nothingToWrite };

    bool hop(const std::function<void()> &work);
    // A hop that reads the field through the accessibility service.
    void readTheField(const std::function<void()> &read);
    QList<SyntheticKey> requiredKeys() const;
    qsizetype firstPieceToPaste() const;
    qsizetype lastPieceToPaste() const;
    // Whether keys of ours go out after the piece is pasted (a keystroke,
    // the caret's move back to its mark).
    bool typesAfter(qsizetype piece) const;
    // Whether the piece, the last, goes as Space keys instead of a paste.
    bool typedAsSpaces(qsizetype piece) const;
    // The piece the last one follows; negative when there is none.
    qsizetype pieceBeforeTheLast() const;
    // Whether the piece before the last is rich content or an image.
    bool lastPieceFollowsContent() const;
    // Whether the spaces that end the last text pasted go as Space keys
    // after its paste; decided once the field is known.
    bool trailingSpacesGoAsKeys() const;
    // Main thread: the identity of the field typed into, where known.
    std::optional<quint64> fieldTypedInto() const;
    // How many spaces go as keys after the piece's paste: they are not
    // pasted with it.
    qsizetype spacesTypedAfter(qsizetype piece) const;
    // False when the insertion stops.
    bool typeTheSpacesAfterThePaste(qsizetype piece, qsizetype spaces);
    // False when the insertion stops.
    bool takeTheLastLookBeforeTheSpaces();
    // Where the field can be read, until it shows the piece's last line
    // (GTK 4 inserts a paste a moment after its read), up to the show limit.
    void waitUntilTheFieldShows(qsizetype piece);
    // Before what follows the last paste, the pieces' texts as they stand
    // for it: false when the insertion stops.
    bool lastPasteTaken(const QStringList &texts);
    bool hasContent(qsizetype piece) const;
    PasteboardContent contentOf(qsizetype piece) const;
    QString textPastedBy(qsizetype piece) const;
    // Whether the paste goes to a terminal emulator (by its chord).
    bool pastesIntoATerminal() const;
    QString plainTextOf(qsizetype piece) const;
    InsertionChecks checks() const;

    // Whether the run deletes, presses or pastes anything.
    bool touchesTheField() const;

    // Main-thread steps.
    // In one turn: the snapshot, the hold, the checks, the last look at
    // what was typed and the first write, where there is a piece to paste.
    FirstStep takeTheFirstStep(qsizetype &trailingDeletes);
    bool writePiece(qsizetype piece);
    // The selections go back and the watch of the keys typed on ends: in a
    // hop, or, where the main thread is too busy for it, once it is free.
    void restore();
    std::function<void()> restoreStep();
    static void putTheSelectionsBack(InsertionSelections &selections, const TrailingKeyWatcher &watcher,
        SelectionRestore &restore, std::optional<int> decision, bool awaitsFetch,
        std::optional<std::chrono::milliseconds> heldFrom);
    QString takeTrailingText(Typed typed = Typed::untilNow);
    void insertTrailingText(const QString &text);
    std::optional<PasteboardContent> contentToCopy() const;
    // The whole expansion goes on the clipboard, no key is sent.
    void copyInstead(const InsertionRefusal &refusal);
    // The same where the main thread was too busy for the first step: the
    // copy waits until it is free, the notice is told now.
    void copyOnceTheMainThreadIsFree();
    // The expansion from the paste never taken on stays on the clipboard.
    void keepWhatDidNotLand(const QStringList &texts);
    // The expansion after the paste still being taken goes on the clipboard.
    void keepWhatFollowsTheLastPaste(const QStringList &texts);

    // Ends the ledger of our keys with the run, once the echoes of the keys
    // the display has already recorded have come back.
    void endOwnKeys();
    bool sendPasteChord();
    bool pastePiece(qsizetype piece, bool written);
    bool absorbTrailingText(const std::function<void()> &atOnce = {});
    // None when an abbreviation completed meanwhile expands next.
    std::chrono::milliseconds settleAfterTheLastPiece();
    // Whether the caret goes back to a mark after the last piece.
    bool caretGoesBack() const;
    // After the last piece, in place of its settle.
    void settleOrPlaceCaret(std::chrono::milliseconds settle);
    void placeCaret();
    // While the user's keys are held: the time a move through the field may
    // take, the hold's time left less what letting go needs; none where
    // that is too short for a move.
    std::optional<std::chrono::milliseconds> fieldMoveBudget() const;
    // Whether the caret's way back ended through the field while the keys
    // were held, looked at until it shows the paste, `until` at the latest.
    bool moveThroughTheFieldOnceItShowsThePaste(std::optional<std::chrono::milliseconds> until);
    // Whether the outcome ends the caret's way back, which it then notes.
    bool caretLeftToTheField(const AccessibleCaretMove::Move &move);
    void waitUntilTheCaretReadsAtTheMark(AccessibleCaretMove::Move move);
    // Whether the user may have clicked since the abbreviation was typed:
    // a click was seen, or the main thread did not tell within `within`. A
    // chosen snippet's run sees no clicks.
    bool mayHaveClicked(std::chrono::milliseconds within);
    // Runs `work` on the main thread with what is left of `within` once it
    // starts there, or not at all when it cannot start within it.
    void onMainWithin(
        std::chrono::milliseconds within, const std::function<void(std::chrono::milliseconds left)> &work);
    // Within `within` where given, the hop to the main thread included.
    AccessibleCaretMove::Move moveCaretThroughAccessibility(
        const QString &textBeforeCaret, std::optional<std::chrono::milliseconds> within);
    // What the field reads right before the mark once it shows the paste.
    QString lastLineBeforeMark() const;
    // In a main-thread turn, as the caret goes back: what was typed since
    // the last look, after which nothing more counts as trailing text.
    QString stopWatchingTrailingText();
    void endWatch();
    // Before each piece after the first.
    bool keysStillGoWhereTyped();
    // After the last piece is taken, where no key of ours follows it.
    void letGoOnceTheFieldShowsTheLastPaste();
    // After the last piece, before the restore.
    void waitUntilTheFieldShowsTheLastPaste();
    // The last line pasted, where the field is looked at for it.
    std::optional<QString> lineToLookFor() const;
    // Whether the field typed into may show what is pasted: not a
    // terminal's, nor one the caret has been moved through.
    bool fieldCanBeLookedAt() const;
    // The paste of `piece`, as the field shows `line`, its last line, once
    // it is in.
    PastedTextLook::Sought soughtAs(qsizetype piece, const QString &line) const;
    // Main thread, through a hop; an unreadable field where there is no
    // accessibility service.
    PastedTextLook::Shows lookFor(const PastedTextLook::Sought &sought);
    InsertionPasteWait::Look fieldLook();
    void readTheFieldBeforeTheLastPaste();
    // Main thread: keys typed since `typedBeforeTheHold` characters, held or
    // not, land after the paste.
    qsizetype keysThatMayFollowThePaste(qsizetype typedBeforeTheHold);
    // What the field shows right before its caret once the last paste is
    // in; none where that cannot be told.
    std::optional<QString> lastLinePasted() const;
    // The piece's last line, as a field shows it; none where it ends with a
    // line break or is an image.
    std::optional<QString> lastLineOf(qsizetype piece) const;
    // After a paste key's wait for the fetch: whether the keys the user types
    // from now on are known to follow the paste in the field.
    void noteWhereKeysLandAfter(qsizetype piece, const InsertionPasteWait::Fetch &fetch, bool heldAtThePasteKey);
    // Whether the field shows `expected` (keys typed on in their place
    // around the paste not seen in yet) right before its caret, save for
    // keys typed since: looked at until it does, or shows `contrary`, for a
    // while at most. A field that cannot be looked at is judged by the
    // paste's fetch. Clears the paste not seen once it does.
    bool fieldShowsTheKeysInPlace(const QString &expected, const QString &contrary);
    // Keys that may lie before a paste are not deleted: they stay where they
    // landed, and so do those typed after them.
    void leaveTheKeysWhereTheyLanded();

    // Fixed for the run.
    InsertionRunContext m_context;
    InsertionPacer &m_pacer;
    // The text after the caret mark, where the caret goes back to; empty
    // when it stays at the end.
    QString m_textAfterMark;

    // Each says on which thread it works.
    InsertionHold m_hold;
    InsertionKeys m_keys;
    InsertionPasteWait m_pasteWait;
    InsertionSelections m_selections;

    // Written on the main thread only, in the run's hops; the run's thread
    // reads them once a hop has handed back.
    // The pieces' texts, which take the trailing text as it comes.
    InsertionPlan m_plan;
    std::optional<int> m_decision;
    // The selections have been looked at, before the first write.
    bool m_snapshotTaken = false;
    // Whether what is typed is still taken as trailing text.
    bool m_watching = false;
    // The window the paste keys go to; only its program's requests for the
    // content count as the paste. 0 when no window is known: anybody's do.
    quint64 m_pasteTarget = 0;
    bool m_copiedInstead = false;
    // What did not land stays on the clipboard: nothing is put back.
    bool m_keptOnClipboard = false;
    // The characters the user had typed when the hold was taken.
    qsizetype m_typedBeforeTheHold = 0;

    // The run's thread only: the caret went back to its mark during the
    // settle.
    bool m_caretPlaced = false;
    // The wait for the field to show the last paste has been.
    bool m_waitedForTheLastPaste = false;
    // The last paste while the run has not seen it land before keys the user
    // typed since its paste key: an application that inserts a paste a
    // moment after it has taken it (GTK 4), or one that takes it after the
    // hold let the keys go, puts those keys before it.
    struct PasteNotSeen
    {
        // The last line the field shows of it; none for an image or a text
        // that ends a line.
        std::optional<QString> line;
        // By the fetch alone, for a field that cannot be looked at: taken
        // while the keys were held, or with the keys let go before its paste
        // key (the application handles them in order).
        bool keysFollowIt = false;
    };
    std::optional<PasteNotSeen> m_pasteNotSeen;
    // Keys typed on are no longer taken: they stay where they landed. Read
    // in the hops too, which the run's thread waits for.
    bool m_keysLeftWhereTheyLanded = false;
    // Written in the first step's hop.
    std::optional<quint64> m_fieldTypedInto;
    bool m_trailingSpacesGoAsKeys = false;
    // Keys typed on have joined the last piece.
    bool m_lastPieceTakesTypedText = false;
    // What the field showed before its caret as the last paste key went;
    // written on the main thread, read there.
    std::optional<QString> m_fieldBeforeTheLastPaste;
};
