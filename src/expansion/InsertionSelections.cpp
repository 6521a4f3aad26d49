#include "expansion/InsertionSelections.h"

#include "expansion/InsertionLogging_p.h"

#include <algorithm>

InsertionSelections::InsertionSelections(Pasteboard &pasteboard, SelectionRestore &restore)
    : m_pasteboard(pasteboard)
    , m_restore(restore)
{ }

void InsertionSelections::snapshotSelections(const Workspace *workspace)
{
    m_chord = PasteChord::ofFrontmost(workspace);
    // What the insertion before this one handed over is what the
    // selections held before either, unless another program wrote since.
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        std::optional<PasteboardContent> waiting = m_restore.takeWaiting(selection);
        if (waiting && !m_pasteboard.changedSinceOurWrite(selection))
            m_firstSnapshots[SelectionRestore::indexOf(selection)] = *std::move(waiting);
        else
            keepSnapshot(selection, m_firstSnapshots[SelectionRestore::indexOf(selection)]);
    }
    m_restore.restoreHandedOver();
}

// An owner that does not answer in time keeps nobody waiting: what it held
// is not put back.
void InsertionSelections::keepSnapshot(Pasteboard::Selection selection, PasteboardContent &snapshot)
{
    std::optional<PasteboardContent> read = m_pasteboard.snapshot(selection);
    m_unreadable[SelectionRestore::indexOf(selection)] = !read;
    if (read)
        snapshot = *std::move(read);
    else
        qCWarning(lcTextInserter) << "the old"
                                  << (selection == Pasteboard::Selection::clipboard ? "clipboard" : "primary selection")
                                  << "could not be read: its owner did not answer; it is not put back";
}

bool InsertionSelections::writeFirst(qsizetype piece, const PasteboardContent &content)
{
    m_wroteAny = true;
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections))
        written = m_pasteboard.write(selection, content) && written;
    return written;
}

bool InsertionSelections::writePiece(qsizetype piece, const PasteboardContent &content)
{
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        if (m_pasteboard.changedSinceOurWrite(selection))
            keepSnapshot(selection, m_secondSnapshots[SelectionRestore::indexOf(selection)].emplace());
        written = m_pasteboard.write(selection, content) && written;
    }
    return written;
}

bool InsertionSelections::offersTheLastWrite()
{
    return std::any_of(m_chord.selections.cbegin(), m_chord.selections.cend(),
        [this](Pasteboard::Selection selection) { return !m_pasteboard.changedSinceOurWrite(selection); });
}

bool InsertionSelections::replaceTheLastWrite(qsizetype piece, const PasteboardContent &content)
{
    bool replaced = false;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        if (!m_pasteboard.changedSinceOurWrite(selection))
            replaced = m_pasteboard.write(selection, content) || replaced;
    }
    if (replaced)
        m_pieceOnClipboard = piece;
    return replaced;
}

void InsertionSelections::restore(PutBack putBack)
{
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        const int index = SelectionRestore::indexOf(selection);
        if (m_unreadable[index] || m_pasteboard.changedSinceOurWrite(selection))
            continue;
        const PasteboardContent &before = m_secondSnapshots[index].value_or(m_firstSnapshots[index]);
        switch (putBack) {
        case PutBack::handedOver:
            m_restore.handOver(selection, before);
            break;
        case PutBack::onceFetched:
            m_restore.restoreOnceFetched(selection, before);
            break;
        case PutBack::now:
            m_pasteboard.restore(selection, before);
            break;
        }
    }
}
