#include "expansion/InsertionSelections.h"

#include "expansion/InsertionLogging_p.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace {

using Clock = std::chrono::steady_clock;

// The longest the end of an insertion waits for what the selections held
// before it: the insertion expanding next waits for that end, and a slow
// owner may take many seconds to send its forms (a browser makes a copied
// picture's anew, for seconds on a busy machine). What has not come by then
// goes back once it has come.
constexpr std::chrono::milliseconds longestSnapshotWait {3000};

// Waits until `pending` has come, or `deadline`; `pending` gives the same
// content after.
void waitUntilCome(Pasteboard::PendingContent &pending, Clock::time_point deadline)
{
    if (pending.isFinished())
        return;
    auto come = std::make_shared<std::promise<void>>();
    std::future<void> hasCome = come->get_future();
    pending = pending.then(QtFuture::Launch::Sync, [come](const std::optional<PasteboardContent> &content) {
        come->set_value();
        return content;
    });
    if (hasCome.wait_until(deadline) == std::future_status::ready)
        pending.waitForFinished();
}

} // namespace

InsertionSelections::InsertionSelections(Pasteboard &pasteboard, SelectionRestore &restore)
    : m_pasteboard(pasteboard)
    , m_restore(restore)
{ }

void InsertionSelections::beginSnapshots()
{
    const QList<Pasteboard::Selection> selections = m_wroteAny
        ? m_chord.selections
        : QList<Pasteboard::Selection> {Pasteboard::Selection::clipboard, Pasteboard::Selection::primary};
    const QList<std::optional<PendingContent>> begun = m_pasteboard.beginSnapshots(selections);
    m_begun.fill(std::nullopt);
    for (qsizetype index = 0; index < selections.size(); ++index)
        m_begun[SelectionRestore::indexOf(selections[index])] = begun[index];
}

void InsertionSelections::snapshotSelections(const Workspace *workspace)
{
    m_chord = PasteChord::ofFrontmost(workspace);
    // What the insertion before this one handed over is what the
    // selections held before either, unless another program wrote since.
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        std::optional<PendingContent> waiting = m_restore.takeWaiting(selection);
        const bool writtenSince = waiting && m_pasteboard.changedSinceOurWrite(selection);
        if (writtenSince)
            qCInfo(lcTextInserter).noquote()
                << "what the" << selectionLogName(selection)
                << "held before the last insertion is not put back: another program has written it since";
        if (waiting && !writtenSince)
            m_firstSnapshots[SelectionRestore::indexOf(selection)] = std::move(waiting);
        else
            m_firstSnapshots[SelectionRestore::indexOf(selection)] = takeSnapshot(selection);
    }
    m_begun.fill(std::nullopt);
    m_restore.restoreHandedOver();
}

// What was begun on the run's thread; read here only where the selection
// holds our own offer (read at once), or where another program took it
// after the run looked.
Pasteboard::PendingContent InsertionSelections::takeSnapshot(Pasteboard::Selection selection)
{
    if (std::optional<PendingContent> begun = std::exchange(m_begun[SelectionRestore::indexOf(selection)], {}))
        return *std::move(begun);
    return QtFuture::makeReadyFuture(m_pasteboard.snapshot(selection));
}

void InsertionSelections::awaitSnapshots()
{
    const Clock::time_point deadline = Clock::now() + longestSnapshotWait;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        if (std::optional<PendingContent> &snapshot = snapshotToPutBack(selection))
            waitUntilCome(*snapshot, deadline);
    }
}

std::optional<Pasteboard::PendingContent> &InsertionSelections::snapshotToPutBack(Pasteboard::Selection selection)
{
    const int index = SelectionRestore::indexOf(selection);
    return m_secondSnapshots[index] ? m_secondSnapshots[index] : m_firstSnapshots[index];
}

bool InsertionSelections::writeFirst(qsizetype piece, const PasteboardContent &content)
{
    m_wroteAny = true;
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections))
        written = m_pasteboard.writeForPaste(selection, content) && written;
    return written;
}

bool InsertionSelections::writePiece(qsizetype piece, const PasteboardContent &content)
{
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        if (m_pasteboard.changedSinceOurWrite(selection))
            m_secondSnapshots[SelectionRestore::indexOf(selection)] = takeSnapshot(selection);
        written = m_pasteboard.writeForPaste(selection, content) && written;
    }
    m_begun.fill(std::nullopt);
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
            replaced = m_pasteboard.writeForPaste(selection, content) || replaced;
    }
    if (replaced)
        m_pieceOnClipboard = piece;
    return replaced;
}

void InsertionSelections::restore(PutBack putBack)
{
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        const std::optional<PendingContent> &snapshot = snapshotToPutBack(selection);
        if (!snapshot) {
            qCWarning(lcTextInserter).noquote()
                << "the old" << selectionLogName(selection) << "is not put back: it has not been read yet";
            continue;
        }
        // Never waited for here, on the main thread.
        if (!snapshot->isFinished()) {
            qCInfo(lcTextInserter).noquote()
                << "the old" << selectionLogName(selection) << "is put back once its slow owner has sent it";
            m_restore.restoreOnceRead(selection, *snapshot, putBack == PutBack::onceFetched);
            continue;
        }
        if (m_pasteboard.changedSinceOurWrite(selection)) {
            logWrittenSinceThePaste(selection);
            continue;
        }
        const std::optional<PasteboardContent> read = snapshot->result();
        if (!read) {
            logUnreadSnapshot(selection);
            continue;
        }
        const PasteboardContent &before = *read;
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
