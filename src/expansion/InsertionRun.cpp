#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/PastedTextLook.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <utility>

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
    if (!touchesTheField())
        return true;
    // Every run that deletes or presses a key takes the first step, whatever
    // it pastes: a snippet with nothing to paste deletes the abbreviation
    // too, and must not where the keys go elsewhere now or the caret moved.
    m_pasteWait.waitForTheEarlierPaste();
    m_pasteWait.lookAgainForThePasteNotShown(fieldLook());
    // Begun here, on the run's thread, so a stopped owner costs the main
    // thread nothing; a run with nothing to paste leaves the selections alone.
    if (firstPieceToPaste() >= 0)
        m_selections.beginSnapshots();
    FirstStep first = FirstStep::refused;
    qsizetype trailingDeletes = 0;
    if (!hop([&] { first = takeTheFirstStep(trailingDeletes); })) {
        copyOnceTheMainThreadIsFree();
        endWatch();
        return false;
    }
    if (first == FirstStep::refused) {
        endWatch();
        return false;
    }
    if (first == FirstStep::notWritten) {
        restore();
        return false;
    }
    // The keys typed on may have given a snippet with nothing to paste a
    // piece to paste.
    const qsizetype firstPiece = firstPieceToPaste();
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
            if (!m_plan.contents[piece].isEmpty())
                m_context.restore.lastPaste().richContentField = m_fieldTypedInto;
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
            const qsizetype spaces = spacesTypedAfter(piece);
            if (spaces > 0 && !typeTheSpacesAfterThePaste(piece, spaces)) {
                result = false;
                break;
            }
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

InsertionRun::FirstStep InsertionRun::takeTheFirstStep(qsizetype &trailingDeletes)
{
    // A run with nothing to paste of its own leaves the selections alone
    // unless what was typed on gives it something.
    if (firstPieceToPaste() >= 0) {
        m_selections.snapshotSelections(m_context.collaborators.workspace);
        m_snapshotTaken = true;
    }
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
        return FirstStep::refused;
    }
    const QString trailing = takeTrailingText();
    if (const std::optional<InsertionRefusal> away = checks.whyTheKeyboardOrCaretMayHaveMovedMeanwhile()) {
        copyInstead(*away);
        return FirstStep::refused;
    }
    if (const std::optional<InsertionRefusal> gone = checks.whyTheLineHasGone()) {
        copyInstead(*gone);
        return FirstStep::refused;
    }
    if (const std::optional<InsertionRefusal> unaccounted = checks.whyKeysCannotBeAccountedFor()) {
        copyInstead(*unaccounted);
        return FirstStep::refused;
    }
    if (const std::optional<InsertionRefusal> untaken = checks.whyTheEarlierPasteLeavesKeysUnaccounted(m_pasteTarget)) {
        copyInstead(*untaken);
        return FirstStep::refused;
    }
    insertTrailingText(trailing);
    trailingDeletes = Graphemes::count(trailing);
    m_fieldTypedInto = fieldTypedInto();
    m_trailingSpacesGoAsKeys = trailingSpacesGoAsKeys();
    const qsizetype firstPiece = firstPieceToPaste();
    if (firstPiece < 0)
        return FirstStep::nothingToWrite;
    return writePiece(firstPiece) ? FirstStep::written : FirstStep::notWritten;
}

// A run with no Backspace, key or paste to send leaves the field alone.
bool InsertionRun::touchesTheField() const
{
    return !m_plan.typedText.isEmpty() || m_plan.deletesDelimiter || !m_plan.keystrokes.isEmpty()
        || firstPieceToPaste() >= 0;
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
        if (!written)
            m_selections.beginSnapshots();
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
        bool heldAtTheKey = false;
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
            heldAtTheKey = m_hold.isHeld();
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
            const InsertionPasteWait::Fetch fetch
                = m_pasteWait.waitUntilFetched(m_selections.chord().selections, m_pasteTarget, pasteKeyAt);
            noteWhereKeysLandAfter(piece, fetch, heldAtTheKey);
            // Keys typed after the paste key follow the piece; the next look
            // takes them. Those typed before it go with the piece when it
            // goes again.
            if (m_watching)
                hop([&] { typedBefore = takeTrailingText(Typed::beforeOurLastKey); });
        }
        if (!sent)
            return false;
        if (typedBefore.isEmpty() || !goesAgain)
            return true;
        // Backspaces before the application has the piece would delete the
        // text before it; so would they where it inserts the piece later
        // still, after keys typed since.
        if (!lastPasteTaken(textsBeforeTheKeys))
            return false;
        const auto lastLine = [](const QString &text) { return text.mid(text.lastIndexOf(u'\n') + 1); };
        if (!fieldShowsTheKeysInPlace(lastLine(typedBefore + pastedText), lastLine(pastedText + typedBefore))) {
            leaveTheKeysWhereTheyLanded();
            return true;
        }
        hop([&] { insertTrailingText(typedBefore); });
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

QList<SyntheticKey> InsertionRun::requiredKeys() const
{
    QList<SyntheticKey> keys {SyntheticKey::backspace, SyntheticKey::left, SyntheticKey::control, SyntheticKey::v,
        SyntheticKey::shift, SyntheticKey::insert};
    for (const KeystrokeAction &keystroke : m_plan.keystrokes)
        keys.append(syntheticKeyOf(keystroke.key));
    // Spaces typed on after rich content go as keys (typedAsSpaces()).
    if (lastPieceFollowsContent() || m_context.restore.lastPaste().richContentField)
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
    return piece < m_plan.keystrokes.size() || caretGoesBack() || typedAsSpaces(piece + 1)
        || spacesTypedAfter(piece) > 0;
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

// Chromium pastes plain text into a paragraph that a rich paste brought
// (one that keeps its white space as typed) with the caret before the
// text's last spaces: keys typed on would land before them. There, after
// rich content in this insertion or an earlier one into the same field
// (not the same window: a browser's window holds all its pages' fields),
// those spaces go as keys after the paste. A terminal takes only plain
// text; a caret going back to a mark counts the text as pasted.
bool InsertionRun::trailingSpacesGoAsKeys() const
{
    const std::optional<quint64> richContentField = m_context.restore.lastPaste().richContentField;
    const bool afterRichContent
        = lastPieceFollowsContent() || (m_fieldTypedInto && m_fieldTypedInto == richContentField);
    return afterRichContent && !pastesIntoATerminal() && !caretGoesBack();
}

std::optional<quint64> InsertionRun::fieldTypedInto() const
{
    const AccessibilityService *accessibility = m_context.collaborators.accessibility;
    const Workspace *workspace = m_context.collaborators.workspace;
    if (!accessibility || !workspace)
        return std::nullopt;
    const std::optional<AccessibleElement> element = accessibility->typingFocus(*workspace).element;
    return element ? std::optional(element->identity()) : std::nullopt;
}

// Only the last piece's, and only after text: a piece of nothing but spaces
// goes as keys whole (typedAsSpaces()). A space typed on may be the
// delimiter of an abbreviation completed meanwhile, whose insertion counts
// it as typed: a Space of ours in its place would count twice. The piece
// that takes keys typed on is pasted whole.
qsizetype InsertionRun::spacesTypedAfter(qsizetype piece) const
{
    if (!m_trailingSpacesGoAsKeys || m_lastPieceTakesTypedText || piece != m_plan.contents.size() - 1
        || !m_plan.contents[piece].isEmpty())
        return 0;
    const QString &text = m_plan.texts[piece];
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return end == 0 ? 0 : text.size() - end;
}

// As the spaces typed after rich content (takeTheLastLookBeforeTheSpaces()),
// once the application has the paste and, where the field can be read, it
// shows the paste. They are typed whatever came of the paste: they were
// cut from it, and the text kept on the clipboard for a paste not taken
// goes without them.
bool InsertionRun::typeTheSpacesAfterThePaste(qsizetype piece, qsizetype spaces)
{
    const bool taken = lastPasteTaken(m_plan.texts);
    if (taken)
        waitUntilTheFieldShows(piece);
    qCDebug(lcTextInserter) << "the text's last" << spaces << "spaces go as keys after its paste, after rich content";
    m_keys.pressKeys(SyntheticKey::space, spaces);
    return taken;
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
    waitUntilTheFieldShows(pieceBeforeTheLast());
    return !m_watching || absorbTrailingText();
}

void InsertionRun::waitUntilTheFieldShows(qsizetype piece)
{
    using Shows = PastedTextLook::Shows;
    if (const std::optional<QString> line = fieldCanBeLookedAt() ? lastLineOf(piece) : std::nullopt; line) {
        if (const Shows shows = lookFor(soughtAs(piece, *line));
            shows == Shows::notYet || shows == Shows::notFound || shows == Shows::changedOtherwise)
            m_pasteWait.waitUntilShown(soughtAs(piece, *line), fieldLook());
    }
}

bool InsertionRun::hasContent(qsizetype piece) const
{
    return !m_plan.texts[piece].isEmpty() || !m_plan.contents[piece].isEmpty();
}

// Terminals paste only the plain form of rich content.
QString InsertionRun::textPastedBy(qsizetype piece) const
{
    if (!m_plan.contents[piece].isEmpty() && !pastesIntoATerminal())
        return {};
    return plainTextOf(piece);
}

bool InsertionRun::pastesIntoATerminal() const
{
    return m_selections.chord().key == SyntheticKey::insert;
}

// Rich content is offered with the plain text it renders to; an image has
// none.
QString InsertionRun::plainTextOf(qsizetype piece) const
{
    const PasteboardContent &content = m_plan.contents[piece];
    if (content.isEmpty())
        return m_plan.texts[piece].chopped(spacesTypedAfter(piece));
    return plainTextIn(content).value_or(QString());
}

PasteboardContent InsertionRun::contentOf(qsizetype piece) const
{
    return m_plan.contents[piece].isEmpty() ? plainTextContent(plainTextOf(piece)) : m_plan.contents[piece];
}

InsertionChecks InsertionRun::checks() const
{
    return InsertionChecks(m_context, m_hold, m_decision, m_plan.chosenFor);
}

// The run's first write looks at the selections first where it has not
// yet: a snippet with nothing to paste of its own pastes what was typed on.
bool InsertionRun::writePiece(qsizetype piece)
{
    if (m_selections.wroteAny())
        return m_selections.writePiece(piece, contentOf(piece));
    if (!std::exchange(m_snapshotTaken, true))
        m_selections.snapshotSelections(m_context.collaborators.workspace);
    return m_selections.writeFirst(piece, contentOf(piece));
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

bool InsertionRun::sendPasteChord()
{
    const PasteChord &chord = m_selections.chord();
    for (const Pasteboard::Selection selection : std::as_const(chord.selections))
        m_context.collaborators.pasteboard.countFetchesBy(selection, m_pasteTarget);
    return m_keys.sendPasteChord(chord);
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
