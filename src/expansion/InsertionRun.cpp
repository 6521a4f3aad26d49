#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/MainThreadGate.h"
#include "expansion/PastedTextLook.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/Workspace.h"

#include <algorithm>

VERBATIX_LOGGING_CATEGORY(lcTextInserter, "TextInserter")

namespace {

using std::chrono::milliseconds;

constexpr milliseconds beforePasteKey {5};
constexpr milliseconds afterPasteKey {30};
// Longer than a brisk key press is held, short enough that a key held on
// purpose (or stuck) delays the paste only a little.
constexpr milliseconds longestWaitForKeysUp {50};
// How often a piece goes again for keys typed just before its paste key.
constexpr int longestRepair = 3;
// How often the field is read while it does not show the paste yet.
constexpr milliseconds fieldLookInterval {20};
// The least time a move through the field is tried in while the user's
// keys are held: a Qt, GTK or Firefox field answers the focus look-up, two
// reads and the move in 0-6 ms on a quiet machine and in 21 ms at most at a
// load of 25. One that does not answer in time costs nothing but the try.
constexpr milliseconds shortestFieldMove {20};
// How often the field's caret is read while a move it answered is not
// carried out yet.
constexpr milliseconds caretReadInterval {5};
// Keys typed on that the field may show before the display's record of them
// reaches us: on a busy machine that record comes a second or more late, at
// 15 keys a second.
constexpr qsizetype keysShownBeforeRecorded = 64;

} // namespace

InsertionRun::InsertionRun(const InsertionRunContext &context, InsertionPlan plan)
    : m_context(context)
    , m_pacer(context.pacer)
    , m_hold(context.collaborators.keyboardHold, context.longestHold, context.pacer, context.clock,
          context.afterKeyboardsHeld)
    , m_keys(context.collaborators.keys, context.pacer, m_hold)
    , m_pasteWait(context.collaborators.pasteboard, context.pacer, m_hold, context.clock, context.restore.lastPaste(),
          context.fetchLimit, context.gateLimit)
    , m_selections(context.collaborators.pasteboard, context.restore)
    , m_plan(std::move(plan))
{
    if (caretGoesBack()) {
        const QString text = m_plan.texts.join(QString());
        m_textAfterMark = Graphemes::suffix(text, Graphemes::count(text) - *m_plan.cursorPosition).toString();
    }
}

bool InsertionRun::perform()
{
    m_pacer.start();
    KeySynthesizer *keys = m_context.collaborators.keys;
    // Nothing is written unless every key can be typed.
    if (!keys || !keys->prepare(requiredKeys()))
        return false;
    // Whatever way the run ends, nothing of it outlives it: the keys held
    // meanwhile follow it, and then its own keys are forgotten.
    m_context.runningLedger.set(&m_keys.ledger());
    const struct EndOwnKeys
    {
        InsertionRun &run;
        ~EndOwnKeys() { run.endOwnKeys(); }
    } endOwnKeys {*this};
    const struct LetGoAtEnd
    {
        InsertionHold &hold;
        ~LetGoAtEnd() { hold.letGo(); }
    } letGoAtEnd {m_hold};
    const qsizetype firstPiece = firstPieceToPaste();
    qsizetype trailingDeletes = 0;
    if (firstPiece >= 0) {
        m_pasteWait.waitForTheEarlierPaste();
        m_pasteWait.lookAgainForTheDroppedPaste(fieldLook());
        bool written = false;
        const bool ran = hop([&] { written = writeFirstUnlessRefused(firstPiece, trailingDeletes); });
        if (!ran) {
            qCWarning(lcTextInserter) << "nothing is typed: the main thread was busy for over"
                                      << m_context.gateLimit.count() << "ms";
        }
        if (!ran || m_copiedInstead) {
            endWatch();
            return false;
        }
        if (!written) {
            restore();
            return false;
        }
    }
    keys->releaseHeldModifiers();
    qCDebug(lcTextInserter) << "the Backspaces start at" << m_pacer.elapsed().count() << "ms";
    bool result = m_keys.pressBackspaces(
        Graphemes::count(m_plan.typedText) + (m_plan.deletesDelimiter ? 1 : 0) + trailingDeletes);
    m_pacer.pause(m_plan.pauseAfterDeletion);

    const qsizetype lastPiece = m_plan.contents.size() - 1;
    for (qsizetype piece = 0; result && piece <= lastPiece; ++piece) {
        if (piece > 0 && !keysStillGoWhereTyped()) {
            result = false;
            break;
        }
        if (typedAsSpaces(piece) && !takeTheLastLookBeforeTheSpaces()) {
            result = false;
            break;
        }
        if (typedAsSpaces(piece)) {
            m_keys.pressKeys(SyntheticKey::space, m_plan.texts[piece].size());
        } else if (hasContent(piece)) {
            if (!pastePiece(piece, piece == firstPiece)) {
                result = false;
                break;
            }
            // The application has taken the last of what our keys insert:
            // the user's keys go now, not after the settle and the restore.
            // Asked anew: what was typed on meanwhile may have joined the
            // last piece, or made its spaces text to paste.
            if (piece == lastPieceToPaste() && !typesAfter(piece))
                letGoOnceTheFieldShowsTheLastPaste();
            m_hold.pause(afterPasteKey);
            const milliseconds settle = piece == lastPiece ? settleAfterTheLastPiece() : m_plan.settleBetweenPieces;
            if (piece == lastPiece && caretGoesBack())
                settleOrPlaceCaret(settle);
            else if (settle.count() > 0)
                m_pasteWait.pauseWatchingTheFetch(settle);
        }
        // What the user typed before the key goes after the expansion; what
        // comes after the key lands where it left the caret, as the next
        // pieces do.
        if (piece < m_plan.keystrokes.size()) {
            if (m_watching && !absorbTrailingText()) {
                result = false;
                break;
            }
            m_keys.pressKey(syntheticKeyOf(m_plan.keystrokes[piece].key));
        }
    }
    // After the settle: an application that inserts a paste a moment after
    // it has taken it (Firefox) would move the caret first.
    if (result && !m_caretPlaced)
        placeCaret();
    // Our last key has gone: the keys held meanwhile follow it now, at the
    // caret mark where there is one. The run, not the hold's ceiling, ends
    // the hold; the restore needs no held keys.
    m_hold.letGo();
    if (!m_selections.wroteAny())
        endWatch();
    else {
        // A field that shows the paste has it all: the quiet after the
        // application's requests is for fields that cannot be looked at.
        waitUntilTheFieldShowsTheLastPaste();
        m_pasteWait.waitForTheLastPaste();
        m_pasteWait.noteTheLastPaste(m_pasteTarget, m_selections.chord().selections);
        restore();
    }
    return result;
}

bool InsertionRun::writeFirstUnlessRefused(qsizetype firstPiece, qsizetype &trailingDeletes)
{
    m_selections.snapshotSelections(m_context.collaborators.workspace);
    // After the snapshot, which waits a moment at most for an owner of the
    // clipboard that does not answer, and before the last look at what was
    // typed: every key typed before the hold is deleted with the
    // abbreviation and follows the expansion, every key after it waits for
    // the insertion's end.
    m_hold.take();
    m_typedBeforeTheHold = m_context.restore.charactersTyped();
    const TrailingKeyWatcher &watcher = m_context.trailingKeys;
    if (!m_plan.typedText.isEmpty()) {
        m_decision = watcher.currentDecision();
        m_watching = watcher.isWatching();
    }
    const InsertionChecks checks = this->checks();
    m_pasteTarget = checks.pasteTarget();
    if (const std::optional<InsertionRefusal> elsewhere = checks.whyKeysWouldGoElsewhere()) {
        copyInstead(*elsewhere);
        return false;
    }
    const QString trailing = takeTrailingText();
    if (const std::optional<InsertionRefusal> away = checks.whyTheKeyboardOrCaretMayHaveMovedMeanwhile()) {
        copyInstead(*away);
        return false;
    }
    if (const std::optional<InsertionRefusal> gone = checks.whyTheLineHasGone()) {
        copyInstead(*gone);
        return false;
    }
    if (const std::optional<InsertionRefusal> unaccounted = checks.whyKeysCannotBeAccountedFor()) {
        copyInstead(*unaccounted);
        return false;
    }
    if (const std::optional<InsertionRefusal> untaken = checks.whyTheEarlierPasteLeavesKeysUnaccounted(m_pasteTarget)) {
        copyInstead(*untaken);
        return false;
    }
    insertTrailingText(trailing);
    trailingDeletes = Graphemes::count(trailing);
    return m_selections.writeFirst(firstPiece, contentOf(firstPiece));
}

// A key typed between the last look and the paste key has landed before the
// piece. For a text piece the piece goes again: it is deleted with that key
// and what followed, and pasted anew, the keys after the expansion. Content
// that lands as more than text cannot be counted in Backspaces; the key
// stays before it.
bool InsertionRun::pastePiece(qsizetype piece, bool written)
{
    for (int attempt = 0;; ++attempt) {
        if (!written && !lastPasteTaken(m_plan.texts))
            return false;
        if (!written && !hop([&] { written = writePiece(piece); }))
            written = false;
        if (!written)
            return false;
        if (piece == lastPieceToPaste())
            readTheFieldBeforeTheLastPaste();
        m_pacer.pause(beforePasteKey);
        // Keys typed from the paste key on wait until the application has
        // the content: one that pastes later would put them before it.
        milliseconds pasteKeyAt {};
        bool sent = false;
        bool holdEnded = false;
        bool heldAtTheLook = false;
        // A hold that reached its ceiling as the chord went out would let the
        // user's keys fall into it: near the ceiling the hold ends first, and
        // the keys it let go are looked at again. So are those of a hold
        // that ended while the run waited for the main thread.
        const auto pasteKey = [&] {
            if (heldAtTheLook && !m_hold.hasRoomForAKey()) {
                if (m_hold.isHeld()) {
                    qCInfo(lcTextInserter) << "the hold of the user's keys ends before the paste key, near its ceiling";
                    m_hold.letGo();
                }
                holdEnded = true;
                return;
            }
            pasteKeyAt = m_pacer.elapsed();
            sent = sendPasteChord();
            qCDebug(lcTextInserter) << "the paste key goes out at" << pasteKeyAt.count() << "ms";
        };
        do {
            holdEnded = false;
            heldAtTheLook = m_hold.isHeld();
            // Before the last look at what was typed, so that the paste key
            // follows that look at once. While the keyboards are held, no
            // key of the user's can fall into the chord.
            if (!heldAtTheLook)
                m_context.collaborators.keys->waitUntilKeysAreUp(longestWaitForKeysUp);
            if (!absorbTrailingText(pasteKey))
                return false;
        } while (holdEnded);
        // The last look may have added to the piece.
        const QString pastedText = textPastedBy(piece);
        const bool goesAgain = !pastedText.isEmpty() && attempt < longestRepair;
        // The keys typed before the paste key are in the field until the
        // piece goes again.
        const QStringList textsBeforeTheKeys = m_plan.texts;
        QString typedBefore;
        if (sent) {
            m_pasteWait.waitUntilFetched(m_selections.chord().selections, m_pasteTarget, pasteKeyAt);
            // Keys typed after the paste key follow the piece; the next look
            // takes them. Those typed before it go with the piece when it
            // goes again.
            if (m_watching) {
                hop([&] {
                    typedBefore = takeTrailingText(Typed::beforeOurLastKey);
                    if (goesAgain)
                        insertTrailingText(typedBefore);
                });
            }
        }
        if (!sent)
            return false;
        if (typedBefore.isEmpty() || !goesAgain)
            return true;
        // Backspaces before the application has the piece would delete the
        // text before it.
        if (!lastPasteTaken(textsBeforeTheKeys))
            return false;
        if (m_watching && !absorbTrailingText())
            return false;
        m_keys.pressBackspaces(Graphemes::count(pastedText) + Graphemes::count(typedBefore));
        written = false;
    }
}

bool InsertionRun::hop(const std::function<void()> &work)
{
    return m_hold.runOnMain(work, m_context.gateLimit);
}

// A field that answers slowly spends the hold's time as a busy main thread
// does: while the keys are held, each of its calls gives up in time for
// the key after the read, or the letting go.
void InsertionRun::readTheField(const std::function<void()> &read)
{
    hop([&] {
        std::optional<AccessibilityProvider::CallBudget> budget;
        if (const std::optional<milliseconds> left = m_hold.timeForASpan())
            budget.emplace(m_context.collaborators.accessibility->provider(), *left);
        read();
    });
}

QList<SyntheticKey> InsertionRun::requiredKeys() const
{
    QList<SyntheticKey> keys {SyntheticKey::backspace, SyntheticKey::left, SyntheticKey::control, SyntheticKey::v,
        SyntheticKey::shift, SyntheticKey::insert};
    for (const KeystrokeAction &keystroke : m_plan.keystrokes)
        keys.append(syntheticKeyOf(keystroke.key));
    // Spaces typed on after rich content go as keys (typedAsSpaces()).
    if (lastPieceFollowsContent())
        keys.append(SyntheticKey::space);
    return keys;
}

qsizetype InsertionRun::firstPieceToPaste() const
{
    for (qsizetype piece = 0; piece < m_plan.contents.size(); ++piece) {
        if (hasContent(piece))
            return piece;
    }
    return -1;
}

qsizetype InsertionRun::lastPieceToPaste() const
{
    for (qsizetype piece = m_plan.contents.size() - 1; piece >= 0; --piece) {
        if (hasContent(piece) && !typedAsSpaces(piece))
            return piece;
    }
    return -1;
}

bool InsertionRun::typesAfter(qsizetype piece) const
{
    return piece < m_plan.keystrokes.size() || caretGoesBack() || typedAsSpaces(piece + 1);
}

// Chromium drops a paste of nothing but spaces at the end of a
// contenteditable after rich content (it reads the paste, and inserts
// nothing), but takes Space keys there.
bool InsertionRun::typedAsSpaces(qsizetype piece) const
{
    if (piece != m_plan.contents.size() - 1 || !lastPieceFollowsContent() || !m_plan.contents[piece].isEmpty())
        return false;
    const QString &text = m_plan.texts[piece];
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

qsizetype InsertionRun::pieceBeforeTheLast() const
{
    return m_plan.contents.size() - 2;
}

bool InsertionRun::lastPieceFollowsContent() const
{
    const qsizetype before = pieceBeforeTheLast();
    return before >= 0 && !m_plan.contents[before].isEmpty();
}

// Like keys after a paste key, the spaces wait until the application has
// taken the content before them, or they would land before it; where the
// field can be read, until it shows the content (GTK 4 inserts it a moment
// after its read). What was typed on meanwhile joins them; it may make them
// text to paste.
bool InsertionRun::takeTheLastLookBeforeTheSpaces()
{
    if (!lastPasteTaken(m_plan.texts))
        return false;
    // Only spaces that follow content go as keys: the piece before them is it.
    if (const std::optional<QString> line = fieldCanBeLookedAt() ? lastLineOf(pieceBeforeTheLast()) : std::nullopt;
        line && lookFor(soughtAs(*line)) == PastedTextLook::Shows::notYet)
        m_pasteWait.waitUntilShown(soughtAs(*line), fieldLook());
    return !m_watching || absorbTrailingText();
}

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

bool InsertionRun::hasContent(qsizetype piece) const
{
    return !m_plan.texts[piece].isEmpty() || !m_plan.contents[piece].isEmpty();
}

// Terminals paste only the plain form of rich content.
QString InsertionRun::textPastedBy(qsizetype piece) const
{
    if (!m_plan.contents[piece].isEmpty() && m_selections.chord().key != SyntheticKey::insert)
        return {};
    return plainTextOf(piece);
}

// Rich content is offered with the plain text it renders to; an image has
// none.
QString InsertionRun::plainTextOf(qsizetype piece) const
{
    const PasteboardContent &content = m_plan.contents[piece];
    if (content.isEmpty())
        return m_plan.texts[piece];
    return plainTextIn(content).value_or(QString());
}

PasteboardContent InsertionRun::contentOf(qsizetype piece) const
{
    return m_plan.contents[piece].isEmpty() ? plainTextContent(m_plan.texts[piece]) : m_plan.contents[piece];
}

InsertionChecks InsertionRun::checks() const
{
    return InsertionChecks(m_context, m_hold, m_decision);
}

bool InsertionRun::writePiece(qsizetype piece)
{
    return m_selections.writePiece(piece, contentOf(piece));
}

// The expansion as it would have landed, richest piece first.
void InsertionRun::copyInstead(const InsertionRefusal &refusal)
{
    qCInfo(lcTextInserter).noquote() << "nothing is typed:" << refusal.why << "- the expansion is copied instead";
    PasteboardContent content = plainTextContent(m_plan.texts.join(QString()));
    for (const PasteboardContent &piece : std::as_const(m_plan.contents)) {
        if (!piece.isEmpty()) {
            content = piece;
            break;
        }
    }
    m_context.collaborators.pasteboard.write(Pasteboard::Selection::clipboard, content);
    m_copiedInstead = true;
    m_context.copiedInstead = int(refusal.reason);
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

// What was typed so far stays; nothing more is typed.
bool InsertionRun::keysStillGoWhereTyped()
{
    std::optional<InsertionRefusal> elsewhere;
    if (!hop([&] { elsewhere = checks().whyKeysWouldGoElsewhere(); }) || !elsewhere)
        return true;
    qCInfo(lcTextInserter).noquote() << "the insertion stops:" << elsewhere->why;
    return false;
}

// After our last key nothing of the restore can come too late: a main
// thread too busy for the hop gets it once it is free, ahead of the next
// insertion's first step, or the expansion would stay on the user's
// clipboard.
void InsertionRun::restore()
{
    const std::function<void()> restoreOnMain = restoreStep();
    if (hop(restoreOnMain))
        return;
    qCWarning(lcTextInserter) << "the main thread was busy for over" << m_context.gateLimit.count()
                              << "ms after the insertion; the clipboard is put back once it is free";
    QMetaObject::invokeMethod(&m_context.restore, restoreOnMain, Qt::QueuedConnection);
}

// What the run knows is taken now; what the main thread knows (an
// abbreviation completed meanwhile, the typing) when the step runs. The
// step outlives the run.
std::function<void()> InsertionRun::restoreStep()
{
    TrailingKeyWatcher *watcher = &m_context.trailingKeys;
    SelectionRestore *restore = &m_context.restore;
    const std::optional<milliseconds> heldFrom = m_hold.heldFrom();
    auto selections = std::make_shared<InsertionSelections>(m_selections);
    return [watcher, restore, selections, heldFrom, decision = m_decision, keep = m_keptOnClipboard,
               awaitsFetch = m_pasteWait.awaitsFetch()] {
        watcher->catchUp();
        // What did not land stays on the clipboard in place of what it held.
        if (!keep)
            putTheSelectionsBack(*selections, *watcher, *restore, decision, awaitsFetch, heldFrom);
        // Last: the keys held back since the decision go to the application
        // once the clipboard is its own again.
        if (decision)
            watcher->stop(*decision);
    };
}

// An abbreviation completed meanwhile expands next: the selections are put
// back once, after its insertion. While the user types on, one may still be
// completed: the restore waits for a pause in the typing.
void InsertionRun::putTheSelectionsBack(InsertionSelections &selections, const TrailingKeyWatcher &watcher,
    SelectionRestore &restore, std::optional<int> decision, bool awaitsFetch, std::optional<milliseconds> heldFrom)
{
    const bool handOver = decision && watcher.currentDecision() == decision && watcher.hasWaitingDecision();
    const bool untilTypingPauses
        = !handOver && !awaitsFetch && heldFrom && restore.typedSince(*heldFrom - SelectionRestore::typingPause);
    using PutBack = InsertionSelections::PutBack;
    PutBack putBack = PutBack::now;
    if (handOver || untilTypingPauses)
        putBack = PutBack::handedOver;
    else if (awaitsFetch)
        putBack = PutBack::onceFetched;
    selections.restore(putBack);
    if (untilTypingPauses)
        restore.restoreWhenTypingPauses();
}

QString InsertionRun::takeTrailingText(Typed typed)
{
    if (!m_watching)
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
}

// A monitor that is stopped (expansion paused) reports none of them.
void InsertionRun::endOwnKeys()
{
    if (m_keys.ledger().awaitsEcho(OwnKeyLedger::Reader::detector))
        hop([&] { m_context.trailingKeys.catchUp(); });
    m_context.runningLedger.set(nullptr);
}

bool InsertionRun::sendPasteChord()
{
    const PasteChord &chord = m_selections.chord();
    for (const Pasteboard::Selection selection : std::as_const(chord.selections))
        m_context.collaborators.pasteboard.countFetchesBy(selection, m_pasteTarget);
    return m_keys.sendPasteChord(chord);
}

// Characters typed since the last look are deleted and added to the last
// piece; the look repeats until one finds none, so that nothing typed before
// the next paste key or keystroke stays in the middle of the text. `atOnce`
// runs in the same turn of the main thread as the last look: a key typed
// between the two would land before what it pastes.
bool InsertionRun::absorbTrailingText(const std::function<void()> &atOnce)
{
    if (!m_watching) {
        if (atOnce)
            atOnce();
        return true;
    }
    const qsizetype lastPiece = m_plan.contents.size() - 1;
    for (;;) {
        QString typed;
        bool written = true;
        const bool ran = hop([&] {
            typed = takeTrailingText();
            insertTrailingText(typed);
            if (!typed.isEmpty() && m_selections.pieceOnClipboard() == lastPiece)
                written = writePiece(lastPiece);
            else if (typed.isEmpty() && atOnce)
                atOnce();
        });
        // Our Backspaces have deleted what the piece on the clipboard puts
        // back: a main thread too busy to look again does not keep it out.
        if (!ran && atOnce) {
            qCWarning(lcTextInserter) << "the main thread was too busy for a last look at the keys typed on; the "
                                         "piece is pasted as it is";
            atOnce();
            return true;
        }
        if (!ran || !written)
            return false;
        if (typed.isEmpty())
            return true;
        m_keys.pressBackspaces(Graphemes::count(typed));
    }
}

// The restore is the next insertion's, and it writes once the application
// has been quiet after this paste.
milliseconds InsertionRun::settleAfterTheLastPiece()
{
    bool expandsNext = false;
    if (m_plan.settleAfterLastPiece.count() > 0 && m_decision) {
        hop([&] {
            TrailingKeyWatcher &watcher = m_context.trailingKeys;
            watcher.catchUp();
            expandsNext = watcher.currentDecision() == m_decision && watcher.hasWaitingDecision();
        });
    }
    return expandsNext ? milliseconds(0) : m_plan.settleAfterLastPiece;
}

bool InsertionRun::caretGoesBack() const
{
    if (!m_plan.cursorPosition)
        return false;
    return std::none_of(m_plan.keystrokes.cbegin(), m_plan.keystrokes.cend(),
        [mark = *m_plan.cursorPosition](const KeystrokeAction &keystroke) { return keystroke.position >= mark; });
}

// While the keys are held, the caret's move through the field needs no
// settle: the field shows when the paste is in. It goes as soon as the
// field reads the pasted text before its caret, in what is left of the
// hold, so that a paste taken late (a browser or a Qt field on a busy
// machine) still lands the keys held at the mark. Otherwise the settle runs
// out and the caret goes back after it (placeCaret()).
void InsertionRun::settleOrPlaceCaret(milliseconds settle)
{
    const milliseconds settledAt = m_pacer.elapsed() + settle;
    if (moveThroughTheFieldOnceItShowsThePaste(settledAt))
        return;
    const milliseconds left = std::max(milliseconds(0), settledAt - m_pacer.elapsed());
    m_hold.letGoUnlessHeldFor(left + m_keys.runAtOnceTakes(), "the settle before the caret goes back");
    m_pasteWait.pauseWatchingTheFetch(left);
}

// While the keys are held, the field is looked at again and again until it
// shows the paste, until `until` where given, else for as long as the hold
// leaves time for a move. Whether the caret's way back has ended.
bool InsertionRun::moveThroughTheFieldOnceItShowsThePaste(std::optional<milliseconds> until)
{
    AccessibleCaretMove::Outcome outcome = AccessibleCaretMove::Outcome::readsOtherwise;
    for (std::optional<milliseconds> within = fieldMoveBudget();
         outcome == AccessibleCaretMove::Outcome::readsOtherwise && within; within = fieldMoveBudget()) {
        const AccessibleCaretMove::Move move = moveCaretThroughAccessibility(m_textAfterMark, within);
        if (caretLeftToTheField(move))
            return true;
        outcome = move.outcome;
        if (until && m_pacer.elapsed() >= *until)
            break;
        m_pasteWait.pauseWatchingTheFetch(
            until ? std::min(fieldLookInterval, *until - m_pacer.elapsed()) : fieldLookInterval);
    }
    return false;
}

// Once, after the last piece: a caret moved earlier would make the keys and
// pieces that follow land in the middle of the text. It goes back to the
// mark, after what was typed on and pasted there; the keys still held land
// there when the hold ends.
void InsertionRun::placeCaret()
{
    if (!caretGoesBack())
        return;
    // One move where the field reads what our keys put before its caret:
    // arrow keys can fall short, and go where the paste is not yet. While
    // the keys are held, in what is left of the hold: a browser just
    // started may show a paste only after the settle. Nothing typed has
    // reached the field since the last look.
    if (moveThroughTheFieldOnceItShowsThePaste(std::nullopt))
        return;
    // A hold too near its ceiling for the arrow keys ends before them, not
    // during them: the keys it lets go land after the text, where the look
    // below finds them.
    m_hold.letGoUnlessHeldFor(m_keys.runAtOnceTakes(), "the caret goes back");
    // What reached the application after the last paste key, where the
    // keyboards were not held, is in place after the text; the caret goes
    // back over it too. What comes after the move is no trailing text.
    const QString textBeforeCaret = m_textAfterMark + stopWatchingTrailingText();
    const qsizetype back = Graphemes::count(textBeforeCaret);
    if (back < 1)
        return;
    // Once the keys are no longer held, the move has no hold to fit in.
    if (!m_hold.isHeld()) {
        const AccessibleCaretMove::Outcome outcome
            = moveCaretThroughAccessibility(textBeforeCaret, std::nullopt).outcome;
        if (outcome == AccessibleCaretMove::Outcome::moved || outcome == AccessibleCaretMove::Outcome::unanswered)
            return;
    }
    qCDebug(lcTextInserter) << "arrow keys go back" << back;
    // Keys the user types on once the hold has ended would fall into a move
    // at the usual pace; at once, they follow it.
    m_keys.pressKeys(
        SyntheticKey::left, back, m_hold.wasLetGo() ? InsertionKeys::Pace::atOnce : InsertionKeys::Pace::usual);
}

// The run, not the hold's ceiling, ends the hold: the move ends in time for
// the hold to be let go after it.
std::optional<milliseconds> InsertionRun::fieldMoveBudget() const
{
    const std::optional<milliseconds> left = m_hold.timeForASpan();
    if (!left || *left < shortestFieldMove)
        return std::nullopt;
    return left;
}

// A move the field carried out, or may still carry out, is the caret's one
// move: arrow keys after it would move the caret twice. Keys typed from
// now on land at the mark; nothing typed reached the field before the move,
// which read just the paste.
bool InsertionRun::caretLeftToTheField(const AccessibleCaretMove::Move &move)
{
    using Outcome = AccessibleCaretMove::Outcome;
    if (move.outcome != Outcome::moved && move.outcome != Outcome::unanswered)
        return false;
    if (move.outcome == Outcome::unanswered)
        qCInfo(lcTextInserter) << "the caret is left to the field, which may still move it: no arrow keys follow";
    stopWatchingTrailingText();
    m_caretPlaced = true;
    if (move.outcome == Outcome::moved && m_hold.isHeld())
        waitUntilTheCaretReadsAtTheMark(move);
    return true;
}

// The keys held go once the field reads its caret at the mark, or once the
// hold has no more time to wait: a browser carries the move out a moment
// after it answered it, and keys let go before then land where the caret
// was. A caret read somewhere new, neither where the move found it nor at
// the mark, was placed anew after the move (Chromium, as it ends a paste,
// at the paste's end or its last wrapped line's start), or the move went on
// a reading of the field not yet up to date: the caret goes back again
// where the field reads the text after the mark there. A caret the user's
// click placed stays there: the keys held follow it.
void InsertionRun::waitUntilTheCaretReadsAtTheMark(AccessibleCaretMove::Move move)
{
    AccessibilityService &accessibility = *m_context.collaborators.accessibility;
    for (std::optional<milliseconds> within = fieldMoveBudget(); within; within = fieldMoveBudget()) {
        std::optional<int> caret;
        onMainWithin(*within, [&](milliseconds left) {
            caret = AccessibleCaretMove::readCaret(accessibility, m_context.collaborators.workspace, left);
        });
        if (caret == move.to)
            return;
        if (caret && caret != move.from) {
            qCDebug(lcTextInserter) << "the field's caret reads" << *caret << "after the move to" << *move.to;
            if (const std::optional<milliseconds> left = fieldMoveBudget(); left && mayHaveClicked(*left)) {
                qCInfo(lcTextInserter) << "the user may have clicked: the caret stays where the field reads it";
                return;
            }
            if (const std::optional<milliseconds> again = fieldMoveBudget()) {
                using Outcome = AccessibleCaretMove::Outcome;
                const AccessibleCaretMove::Move anew = moveCaretThroughAccessibility(m_textAfterMark, again);
                if (anew.outcome == Outcome::moved || anew.outcome == Outcome::unanswered)
                    move = anew;
                else
                    move.from = caret;
            }
        }
        m_pacer.pause(caretReadInterval);
    }
    qCInfo(lcTextInserter) << "the field did not read its caret at the mark before the hold's end";
}

bool InsertionRun::mayHaveClicked(milliseconds within)
{
    bool clicked = true;
    onMainWithin(within, [&](milliseconds) {
        const TrailingKeyWatcher &watcher = m_context.trailingKeys;
        clicked = m_decision && watcher.currentDecision() == m_decision && watcher.clickedSinceDecision();
    });
    return clicked;
}

void InsertionRun::onMainWithin(milliseconds within, const std::function<void(milliseconds left)> &work)
{
    // A main thread busy elsewhere spends the time too.
    const milliseconds askedAt = m_pacer.elapsed();
    runOnMainWithTimeout([&] { work(std::max(milliseconds(0), within - (m_pacer.elapsed() - askedAt))); }, within);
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

AccessibleCaretMove::Move InsertionRun::moveCaretThroughAccessibility(
    const QString &textBeforeCaret, std::optional<milliseconds> within)
{
    AccessibilityService *accessibility = m_context.collaborators.accessibility;
    AccessibleCaretMove::Move move {AccessibleCaretMove::Outcome::impossible};
    if (!accessibility)
        return move;
    const QString shownBefore = lastLineBeforeMark();
    const auto moveBack = [&](std::optional<milliseconds> left) {
        move = AccessibleCaretMove::backOver(
            *accessibility, m_context.collaborators.workspace, shownBefore, textBeforeCaret, left);
    };
    if (within)
        onMainWithin(*within, moveBack);
    else
        hop([&] { moveBack(std::nullopt); });
    return move;
}

// What the last paste puts right before the mark, from its last line
// break on: the field may make its own of the line breaks before.
QString InsertionRun::lastLineBeforeMark() const
{
    const QString &last = m_plan.texts.last();
    const QString beforeMark = last.left(std::max(qsizetype(0), last.size() - m_textAfterMark.size()));
    return beforeMark.mid(beforeMark.lastIndexOf(QLatin1Char('\n')) + 1);
}

// GTK 4 reads a paste asynchronously and handles keys meanwhile: it may
// show the paste hundreds of ms after its read, and keys let go before then
// land before the paste. While the field does not show it yet, the keys
// stay held until it does, or until the hold has no more time to wait (its
// pauses end it first). A field that answered a look before (of this run or
// the one before: a busy field may not answer the read before the paste key
// either) and does not answer now is busy inserting the paste: it is waited
// for too.
void InsertionRun::letGoOnceTheFieldShowsTheLastPaste()
{
    if (const std::optional<QString> line = lineToLookFor(); line && m_hold.isHeld()) {
        const PastedTextLook::Shows shows = lookFor(soughtAs(*line));
        if (shows == PastedTextLook::Shows::notYet || shows == PastedTextLook::Shows::busy)
            waitUntilTheFieldShowsTheLastPaste();
    }
    m_hold.letGo();
}

// Once for the run.
void InsertionRun::waitUntilTheFieldShowsTheLastPaste()
{
    const std::optional<QString> line = lineToLookFor();
    if (!line || std::exchange(m_waitedForTheLastPaste, true))
        return;
    m_pasteWait.waitUntilShown(soughtAs(*line), fieldLook());
}

// A terminal inserts the paste as it receives it; so does a program that
// takes no part in accessibility, which the look finds no field of. A caret
// moved back through the field found the paste there already.
std::optional<QString> InsertionRun::lineToLookFor() const
{
    return fieldCanBeLookedAt() ? lastLinePasted() : std::nullopt;
}

bool InsertionRun::fieldCanBeLookedAt() const
{
    return m_context.collaborators.accessibility && !m_caretPlaced && m_selections.chord().key != SyntheticKey::insert;
}

PastedTextLook::Sought InsertionRun::soughtAs(const QString &line) const
{
    return {line, m_fieldBeforeTheLastPaste, m_typedBeforeTheHold};
}

PastedTextLook::Shows InsertionRun::lookFor(const PastedTextLook::Sought &sought)
{
    // A main thread too busy for a look tells nothing of the field.
    PastedTextLook::Shows shows = PastedTextLook::Shows::unreadable;
    if (!m_context.collaborators.accessibility)
        return shows;
    readTheField([&] {
        shows = PastedTextLook::look(*m_context.collaborators.accessibility, m_context.collaborators.workspace,
            sought.text, keysThatMayFollowThePaste(sought.typedBeforeTheHold), sought.before, m_context.answeringField);
    });
    return shows;
}

InsertionPasteWait::Look InsertionRun::fieldLook()
{
    return [this](const PastedTextLook::Sought &sought) { return lookFor(sought); };
}

// A short paste (a comma typed on before the hold, pasted after rich
// content) may be found in the field before it is in: the look then takes
// the field's change from this reading too.
void InsertionRun::readTheFieldBeforeTheLastPaste()
{
    const std::optional<QString> line = lineToLookFor();
    if (!line)
        return;
    readTheField([&] {
        m_fieldBeforeTheLastPaste
            = PastedTextLook::textBeforeCaret(*m_context.collaborators.accessibility, m_context.collaborators.workspace,
                int(line->toUcs4().size() + keysThatMayFollowThePaste(m_typedBeforeTheHold)), m_context.answeringField);
    });
}

// The field may show keys that the display has recorded for us only later.
qsizetype InsertionRun::keysThatMayFollowThePaste(qsizetype typedBeforeTheHold)
{
    m_context.trailingKeys.catchUp();
    return m_context.restore.charactersTyped() - typedBeforeTheHold + keysShownBeforeRecorded;
}

// The field shows the last line of a pasted text right before its caret,
// whatever it makes of the line breaks before it, unless keys of ours
// follow the paste. A field that takes rich content (a browser's rich
// field) shows the text it renders to, and one that takes only plain text
// (GTK 4's text view) that text itself; an image shows as no text.
std::optional<QString> InsertionRun::lastLinePasted() const
{
    const qsizetype piece = lastPieceToPaste();
    if (piece < 0 || typesAfter(piece))
        return std::nullopt;
    return lastLineOf(piece);
}

std::optional<QString> InsertionRun::lastLineOf(qsizetype piece) const
{
    const QString text = plainTextOf(piece);
    const QString line = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    return line.isEmpty() ? std::nullopt : std::optional(line);
}

// The watcher lives on the main thread; the restore hop stops it there, and
// a run that never reached it leaves the stop to the main thread's queue.
void InsertionRun::endWatch()
{
    if (!m_decision)
        return;
    TrailingKeyWatcher *watcher = &m_context.trailingKeys;
    QMetaObject::invokeMethod(
        watcher, [watcher, decision = *m_decision] { watcher->stop(decision); }, Qt::QueuedConnection);
}
