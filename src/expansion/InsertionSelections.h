#pragma once

#include "expansion/SelectionRestore.h"
#include "platform/PasteChord.h"

#include <array>
#include <optional>

class Workspace;

// What one insertion writes to the selections, and what they held before
// it: the snapshot before the first write, another program's content that
// came between two pieces, and the put-back at the end.
//
// Main thread only, through the gate; but for chord() and wroteAny(),
// written in the run's first hop and read on the run's thread after it, and
// for what says the run's thread.
class InsertionSelections
{
public:
    enum class PutBack {
        now,
        // Handed over to the insertion expanding next, or to a pause in the
        // typing.
        handedOver,
        // Once the application is done with the paste.
        onceFetched,
    };

    InsertionSelections(Pasteboard &pasteboard, SelectionRestore &restore);

    // On the run's thread, before the first write and before each later
    // one: begins reading what other programs hold on the selections (both
    // at first, the chord's later), all at once, so that the main thread
    // never waits for an owner and a stopped one costs the read's short
    // bound once.
    void beginSnapshots();
    // Before the first write: the chord of the frontmost application, and
    // what its selections hold (or held before an insertion that handed its
    // restore over to this one).
    void snapshotSelections(const Workspace *workspace);
    bool writeFirst(qsizetype piece, const PasteboardContent &content);
    // Another program's content that arrived between two pieces is what the
    // restore puts back.
    bool writePiece(qsizetype piece, const PasteboardContent &content);
    // On the run's thread, before the restore: until every snapshot has
    // come, for a few seconds at most.
    void awaitSnapshots();
    // Each selection no other program has written since gets back what it
    // held; one whose snapshot is still coming gets it once it has come, one
    // whose snapshot could not be read gets nothing. The log says why of
    // each that gets nothing.
    void restore(PutBack putBack);

    // Whether a selection written still offers the insertion's last write.
    bool offersTheLastWrite();
    // Each selection that still offers the insertion's last write gets
    // `content` in its place; another program's copy since is left alone.
    // False when none offers it any more.
    bool replaceTheLastWrite(qsizetype piece, const PasteboardContent &content);

    const PasteChord &chord() const { return m_chord; }
    bool wroteAny() const { return m_wroteAny; }
    qsizetype pieceOnClipboard() const { return m_pieceOnClipboard; }

private:
    using PendingContent = Pasteboard::PendingContent;
    PendingContent takeSnapshot(Pasteboard::Selection selection);
    // The later of the selection's snapshots, which the restore puts back.
    std::optional<PendingContent> &snapshotToPutBack(Pasteboard::Selection selection);

    Pasteboard &m_pasteboard;
    SelectionRestore &m_restore;
    PasteChord m_chord;
    bool m_wroteAny = false;
    qsizetype m_pieceOnClipboard = -1;
    // Begun on the run's thread, taken by the next write.
    std::array<std::optional<PendingContent>, SelectionRestore::selectionCount> m_begun;
    std::array<std::optional<PendingContent>, SelectionRestore::selectionCount> m_firstSnapshots;
    std::array<std::optional<PendingContent>, SelectionRestore::selectionCount> m_secondSnapshots;
};
