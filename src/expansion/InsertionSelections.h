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
// written in the run's first hop and read on the run's thread after it.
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

    // Before the first write: the chord of the frontmost application, and
    // what its selections hold (or held before an insertion that handed its
    // restore over to this one).
    void snapshotSelections(const Workspace *workspace);
    bool writeFirst(qsizetype piece, const PasteboardContent &content);
    // Another program's content that arrived between two pieces is what the
    // restore puts back.
    bool writePiece(qsizetype piece, const PasteboardContent &content);
    // Each selection no other program has written since gets back what it
    // held.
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
    void keepSnapshot(Pasteboard::Selection selection, PasteboardContent &snapshot);

    Pasteboard &m_pasteboard;
    SelectionRestore &m_restore;
    PasteChord m_chord;
    bool m_wroteAny = false;
    qsizetype m_pieceOnClipboard = -1;
    std::array<PasteboardContent, SelectionRestore::selectionCount> m_firstSnapshots;
    std::array<std::optional<PasteboardContent>, SelectionRestore::selectionCount> m_secondSnapshots;
    // The content to put back could not be read: nothing is.
    std::array<bool, SelectionRestore::selectionCount> m_unreadable {};
};
