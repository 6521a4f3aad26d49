#pragma once

#include "expansion/CopyReason.h"
#include "expansion/DecisionSite.h"
#include "expansion/InsertionCollaborators.h"
#include "expansion/InsertionPacer.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/OwnKeyLedger.h"
#include "expansion/PastedTextLook.h"
#include "expansion/SelectionRestore.h"
#include "macros/KeystrokeAction.h"
#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TrailingKeyWatcher;
struct InsertionRunContext;

// A text to insert in pieces: the typed abbreviation is deleted, each segment
// is pasted with its own paste chord, keystroke i is pressed after segment i,
// and the caret goes back to the cursor position.
struct TextInsertion
{
    // The abbreviation as typed: one Backspace per character.
    QString typedText;
    // One more Backspace for the delimiter that ended the abbreviation.
    bool deletesDelimiter = false;
    // One more than there are keystrokes; any may be empty.
    QStringList segments;
    // In text order, each belonging after the segment that ends at its position.
    QList<KeystrokeAction> keystrokes;
    // Characters into the whole text; not a cut between segments.
    std::optional<qsizetype> cursorPosition;
    // How much of the last segment the field already holds after the
    // abbreviation (the delimiter put back, keys typed meanwhile): where
    // that is all there is, a copy made instead of typing has nothing of
    // the snippet to copy.
    qsizetype textAfterLength = 0;
};

// The rich-text forms a rich-text insertion offers together.
struct RichTextContent
{
    QByteArray rtf;
    // Empty when the caller has no HTML form.
    QString html;
    QString plainText;
};

// The formats a rich text offers on the clipboard, richest first.
PasteboardContent richTextPasteboardContent(const RichTextContent &content);

// Inserts text, rich text and images into the focused application the way a
// user would paste them: the content goes on the clipboard, the typed
// abbreviation is deleted with Backspace keys, the paste chord goes to the
// application (Ctrl+V; Shift+Insert in terminal emulators, which paste the
// primary selection, so both selections are written), and the selections get
// back what they held before, unless another program has written to them in
// the meantime: then that program's content stays, or is put back when it
// came between two pieces. When an abbreviation was completed while an
// insertion ran, its insertion follows and puts back what the selections
// held before the first: they are restored once.
//
// Insertions run on a background thread and block it with short pauses; they
// hold one lock from start to end, so that two never interleave. Selections
// are touched only on the main thread, through a hop that is dropped when the
// main thread has not started it within the gate limit. Keys are all looked
// up before anything is written, and a failure after the first write puts the
// selections back. A restore, or the next piece, waits until the application
// has fetched the pasted content (at most a second after the paste key).
class TextInserter final : public QObject
{
    Q_OBJECT

public:
    using Collaborators = InsertionCollaborators;

    static constexpr std::chrono::milliseconds defaultGateLimit {500};
    // The longest the user's keys are held back by one insertion; they are
    // never held while a snippet is evaluated.
    static constexpr std::chrono::milliseconds longestHold {1000};
    // The longest wait, from the paste key, for the application to fetch.
    static constexpr std::chrono::milliseconds fetchLimit {1000};

    TextInserter(Collaborators collaborators, std::unique_ptr<InsertionPacer> pacer,
        std::chrono::milliseconds gateLimit = defaultGateLimit, QObject *parent = nullptr);

    // The instance the application wires at start.
    static TextInserter &shared();
    static void setShared(TextInserter *inserter);

    // Main thread, when the detector decides on a typed abbreviation: its
    // insertion types only into the window active now. What
    // is typed from now on until the last paste key becomes trailing text,
    // after `carried`, text already typed there. A decision taken while an
    // insertion runs is watched from now on too and taken up by the next
    // insertion, in line. None without a keyboard monitor.
    std::optional<int> noteDecision(const QString &carried = {});
    // Main thread: what is typed from now on is the user's own again (the
    // expansion inserts nothing, or has inserted).
    void dropDecision(int decision);
    // What a fill-in panel's wait leaves for the insertion after it.
    struct PanelWait
    {
        // The characters typed after the decision that reached the window
        // the abbreviation was typed in, in order: not those typed into the
        // panel or into another window.
        QString typedBefore;
        DecisionSite site;
    };
    // Main thread, when the fill-in panel has answered (`keysInPanel`: the
    // keys it received, as FillInViewModel::keysTypedInPanel()). Ends the
    // decision.
    PanelWait takeTypedBeforePanel(int decision, const QStringList &keysInPanel);
    // Main thread, once the panel has handed the focus back: the decision
    // the insertion after the panel types for, into the window the
    // abbreviation was typed in, whatever is active now.
    std::optional<int> noteDecisionAfterPanel(const PanelWait &wait);
    // Main thread, once the fill-in panel has handed the focus back: returns
    // when keys reach the frontmost application's window, or after the
    // limit.
    QCoro::Task<> untilKeysReachFrontmost(std::chrono::milliseconds limit);
    // Main thread, when the fill-in panel's window (by its native id) says
    // it has the keyboard: keys the display sends to that window are the
    // panel's.
    void notePanelHasKeyboard(int decision, quint64 panelWindow);

    // The insertions. All run off the main thread; each returns whether
    // every piece was written and pasted and the selections were put back.
    bool insertTextSegments(const TextInsertion &insertion);
    // Pastes the text at the caret as one piece, deleting nothing.
    bool pasteTextSegments(const QString &text);
    // False at once when the bytes are no image.
    // The text after is pasted after the content, with what the user typed
    // on meanwhile.
    bool insertImage(
        const QString &typedText, bool deletesDelimiter, const QByteArray &image, const QString &textAfter = {});
    bool insertRichText(
        const QString &typedText, bool deletesDelimiter, const RichTextContent &content, const QString &textAfter = {});
    // Pastes the content at the caret, deleting nothing; where `into` names
    // a window, only while that window has the keyboard, else the content is
    // copied with the notice.
    bool paste(const PasteboardContent &content, quint64 into = 0);
    bool pasteImage(const QByteArray &image);
    // Main thread: puts the image on the clipboard and leaves it there.
    bool copyImage(const QByteArray &image);

    // Insertions in progress; safe to read from any thread.
    int inFlightDepth() const;
    // Why the last insertion of a typed abbreviation copied its content
    // instead of typing anything (the keyboard elsewhere, keys it could not
    // account for); none when it did not. Asking clears it.
    std::optional<CopyReason> takeCopiedInstead();
    // Main thread: the last paste, when the application had not finished
    // taking it as its insertion ended; pasteNeverTaken() names it if the
    // application never asks for it.
    std::optional<quint64> pasteAwaitingFetch() const { return m_restore.pasteAwaitingFetch(); }
    // Main thread, for each special key the monitor reports: whether it is
    // one the running insertion sent and has not seen come back yet. Once an
    // insertion has ended, none of its keys is.
    bool takeOwnKey(KeyboardMonitor::SpecialKey key);

    // Tests only: runs on the main thread right after an insertion has taken
    // the user's keyboards, to stall it there as a slow call would.
    void setAfterKeyboardsHeldForTests(std::function<void()> hook) { m_afterKeyboardsHeld = std::move(hook); }

signals:
    // Main thread: the application never asked for the paste that
    // pasteAwaitingFetch() named; its expansion stays on the clipboard, not
    // what the clipboard held before.
    void pasteNeverTaken(quint64 paste);

private:
    class InFlight;

    // The image as the selections offer it; none when the bytes are no image.
    static std::optional<PasteboardContent> imageContent(const QByteArray &image);
    bool insertSinglePiece(
        const QString &typedText, bool deletesDelimiter, const PasteboardContent &content, const QString &textAfter);
    std::chrono::milliseconds sinceStart() const;
    // What the run is lent of the inserter, for its length.
    InsertionRunContext runContext();

    // Fixed at construction; each says on which thread it works.
    Collaborators m_collaborators;
    // The insertion's thread, under the lock.
    std::unique_ptr<InsertionPacer> m_pacer;
    std::chrono::milliseconds m_gateLimit;
    // Main thread only; the run reaches it through the gate.
    TrailingKeyWatcher *m_trailingKeys;
    // Held by the insertion's thread for each insertion's length.
    std::recursive_mutex m_expansionLock;
    // Decisions, the hold and the restore are timed on it; read on any thread.
    QElapsedTimer m_clock;
    // Built after the watcher, so that the watcher sees each key first.
    SelectionRestore m_restore;
    // Where and when each decision's abbreviation was typed. Main thread only.
    QHash<int, DecisionSite> m_decisions;
    // The field the runs' looks last found answering. Main thread only.
    PastedTextLook::AnsweringField m_answeringField;
    // Guarded: set on the insertion's thread, looked up on the main thread.
    RunningKeyLedger m_runningLedger;
    // Guarded by its mutex: counted on the insertion's thread, read on any.
    mutable std::mutex m_inFlightMutex;
    int m_inFlightDepth = 0;
    // A CopyReason, or -1: written on the main thread, taken on any.
    std::atomic<int> m_copiedInstead = -1;
    // Tests only: set between insertions, called on the main thread.
    std::function<void()> m_afterKeyboardsHeld;
};
