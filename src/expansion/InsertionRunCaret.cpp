#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/MainThreadGate.h"
#include "expansion/TrailingKeyWatcher.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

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

} // namespace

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
    // Arrow keys ahead of the paste would put the caret back into what the
    // field held before it, and the paste there.
    if (!m_pasteWait.lastPasteTakenInTheEnd()) {
        qCWarning(lcTextInserter) << "the application has not taken the paste: the caret stays where it is";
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
// which read just the paste. A field busy inserting the paste (GTK 4 on a
// loaded machine) may answer the move late and carry it out later still:
// the keys held wait for it as for any move.
bool InsertionRun::caretLeftToTheField(const AccessibleCaretMove::Move &move)
{
    using Outcome = AccessibleCaretMove::Outcome;
    if (move.outcome != Outcome::moved && move.outcome != Outcome::unanswered)
        return false;
    if (move.outcome == Outcome::unanswered)
        qCInfo(lcTextInserter) << "the caret is left to the field, which may still move it: no arrow keys follow";
    stopWatchingTrailingText();
    m_caretPlaced = true;
    if (m_hold.isHeld())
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

AccessibleCaretMove::Move InsertionRun::moveCaretThroughAccessibility(
    const QString &textBeforeCaret, std::optional<milliseconds> within)
{
    AccessibilityService *accessibility = m_context.collaborators.accessibility;
    AccessibleCaretMove::Move move {AccessibleCaretMove::Outcome::impossible};
    // A terminal's screen shows what the program in it echoes, not a
    // field's text, and a caret moved there is not the program's: arrow
    // keys move that one. Looked at until it reads as the paste, a screen
    // that never does would keep the keys held to the hold's end.
    if (!accessibility || pastesIntoATerminal())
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
