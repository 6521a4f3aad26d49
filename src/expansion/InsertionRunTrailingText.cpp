#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/TrailingKeyWatcher.h"

QString InsertionRun::takeTrailingText(Typed typed)
{
    if (!m_watching || m_keysLeftWhereTheyLanded)
        return {};
    TrailingKeyWatcher &watcher = m_context.trailingKeys;
    OwnKeyLedger &ownKeys = m_keys.ledger();
    const QString text = typed == Typed::beforeOurLastKey ? watcher.takeTextTypedBeforeOwnKeys(ownKeys)
                                                          : watcher.takeTrailingText(ownKeys);
    m_watching = watcher.isWatching();
    return text;
}

// At the caret mark, where the caret goes and where the keys still held
// land; else at the end.
void InsertionRun::insertTrailingText(const QString &text)
{
    QString &last = m_plan.texts.last();
    last.insert(last.size() - m_textAfterMark.size(), text);
    m_lastPieceTakesTypedText = m_lastPieceTakesTypedText || !text.isEmpty();
}

// Characters typed since the last look are deleted and added to the last
// piece; the look repeats until one finds none, so that nothing typed before
// the next paste key or keystroke stays in the middle of the text. `atOnce`
// runs in the same turn of the main thread as the last look: a key typed
// between the two would land before what it pastes. Keys that may have
// landed before a paste not seen in the field yet are deleted only once it
// shows them after the paste.
bool InsertionRun::absorbTrailingText(const std::function<void()> &atOnce)
{
    const qsizetype lastPiece = m_plan.contents.size() - 1;
    for (;;) {
        if (!m_watching || m_keysLeftWhereTheyLanded) {
            if (atOnce)
                atOnce();
            return true;
        }
        QString typed;
        bool written = true;
        const auto addToTheLastPiece = [&] {
            insertTrailingText(typed);
            if (m_selections.pieceOnClipboard() == lastPiece)
                written = writePiece(lastPiece);
        };
        const bool placed = !m_pasteNotSeen;
        const bool ran = hop([&] {
            typed = takeTrailingText();
            if (typed.isEmpty() && atOnce)
                atOnce();
            else if (!typed.isEmpty() && placed)
                addToTheLastPiece();
        });
        // Our Backspaces have deleted what the piece on the clipboard puts
        // back: a main thread too busy to look again does not keep it out.
        if (!ran && atOnce) {
            qCWarning(lcTextInserter) << "the main thread was too busy for a last look at the keys typed on; the "
                                         "piece is pasted as it is";
            atOnce();
            return true;
        }
        if (!ran)
            return false;
        if (typed.isEmpty())
            return true;
        if (!placed) {
            const QString line = m_pasteNotSeen->line.value_or(QString());
            if (!fieldShowsTheKeysInPlace(line + typed, typed + line)) {
                leaveTheKeysWhereTheyLanded();
                continue;
            }
            if (!hop(addToTheLastPiece))
                return false;
        }
        if (!written)
            return false;
        m_keys.pressBackspaces(Graphemes::count(typed));
    }
}

QString InsertionRun::stopWatchingTrailingText()
{
    QString typed;
    hop([&] {
        typed = takeTrailingText();
        m_watching = false;
    });
    return typed;
}
