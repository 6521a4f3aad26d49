#include "expansion/InsertionRun_p.h"

#include "base/Logging.h"
#include "expansion/InsertionLogging_p.h"

// An application that never asked for the last paste has nothing of the
// expansion from that paste on; one still asking for it has the paste, not
// what follows. Either way the user gets what did not land to paste, and the
// notice.
bool InsertionRun::lastPasteTaken(const QStringList &texts)
{
    if (m_pasteWait.lateFetchCame())
        return true;
    hop([&] {
        if (m_pasteWait.lastPasteNeverTaken())
            keepWhatDidNotLand(texts);
        else
            keepWhatFollowsTheLastPaste(texts);
    });
    if (m_keptOnClipboard)
        m_pasteWait.forgetTheLastPaste();
    return false;
}

// The expansion as it would have landed, richest piece first; none where
// it has nothing to paste (keys only, an empty result, whatever delimiter
// follows it): the user's clipboard keeps what it holds.
std::optional<PasteboardContent> InsertionRun::contentToCopy() const
{
    for (const PasteboardContent &piece : std::as_const(m_plan.contents)) {
        if (!piece.isEmpty())
            return piece;
    }
    const QString text = m_plan.texts.join(QString());
    if (text.isEmpty() || m_plan.textIsOnlyWhatFollows)
        return std::nullopt;
    return plainTextContent(text);
}

void InsertionRun::copyInstead(const InsertionRefusal &refusal)
{
    qCInfo(lcTextInserter).noquote() << "nothing is typed:" << refusal.why << "- the expansion is copied instead";
    if (const std::optional<PasteboardContent> content = contentToCopy())
        m_context.collaborators.pasteboard.write(Pasteboard::Selection::clipboard, *content);
    m_copiedInstead = true;
    m_context.copiedInstead = int(refusal.reason);
}

// Nothing was deleted or written: the notice is the run's to tell, the
// clipboard the main thread's to write, ahead of any later insertion's step.
void InsertionRun::copyOnceTheMainThreadIsFree()
{
    qCWarning(lcTextInserter) << "nothing is typed: the main thread was busy for over" << m_context.gateLimit.count()
                              << "ms - the expansion is copied instead once it is free";
    m_copiedInstead = true;
    m_context.copiedInstead = int(CopyReason::mainThreadBusy);
    const std::optional<PasteboardContent> content = contentToCopy();
    if (!content)
        return;
    Pasteboard *pasteboard = &m_context.collaborators.pasteboard;
    QMetaObject::invokeMethod(
        &m_context.restore,
        [pasteboard, content = *content] { pasteboard->write(Pasteboard::Selection::clipboard, content); },
        Qt::QueuedConnection);
}

// The piece on the clipboard stays as it was written, followed by the text
// of the pieces after it, as far as it is text: keys have no place on the
// clipboard. Another program's copy since is left alone.
void InsertionRun::keepWhatDidNotLand(const QStringList &texts)
{
    m_keptOnClipboard = true;
    if (!m_selections.offersTheLastWrite())
        return;
    const qsizetype piece = m_selections.pieceOnClipboard();
    const QString after = texts.mid(piece + 1).join(QString());
    if (m_plan.contents[piece].isEmpty() && !after.isEmpty())
        m_selections.replaceTheLastWrite(piece, plainTextContent(texts[piece] + after));
    qCInfo(lcTextInserter) << "what was not pasted stays on the clipboard";
    m_context.copiedInstead = int(CopyReason::pasteNotTaken);
}

// The application took the piece on the clipboard but still asked for it at
// the late limit, when the restore would put the clipboard back: the text of
// the pieces after it takes its place. Only keys after it leave nothing to
// paste: the restore goes on as after any paste.
void InsertionRun::keepWhatFollowsTheLastPaste(const QStringList &texts)
{
    const qsizetype piece = m_selections.pieceOnClipboard();
    const QString after = texts.mid(piece + 1).join(QString());
    if (after.isEmpty() || !m_selections.replaceTheLastWrite(piece + 1, plainTextContent(after)))
        return;
    m_keptOnClipboard = true;
    qCInfo(lcTextInserter) << "what followed the paste the application was still taking goes on the clipboard";
    m_context.copiedInstead = int(CopyReason::pasteUnfinished);
}
