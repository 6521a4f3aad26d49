#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "base/Logging.h"
#include "expansion/AccessibilityService.h"
#include "expansion/MainThreadGate.h"
#include "expansion/PasteFetchWatch.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/UserKeyboardHold.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <algorithm>

VERBATIX_LOGGING_CATEGORY(lcTextInserter, "TextInserter")

namespace {

using std::chrono::milliseconds;

constexpr milliseconds keyDownTime {5};
constexpr milliseconds afterKey {1};
// One key of a run of keys at the usual pace; a run sent at once is
// reckoned to take at most this.
constexpr milliseconds keyPace = keyDownTime + afterKey;
constexpr milliseconds runAtOnce {100};
constexpr milliseconds beforePasteKey {5};
constexpr milliseconds afterPasteKey {30};
constexpr milliseconds fetchPoll {1};
// Longer than a brisk key press is held, short enough that a key held on
// purpose (or stuck) delays the paste only a little.
constexpr milliseconds longestWaitForKeysUp {50};
// A paste key goes out while the hold has at least this much time left, far
// more than the key takes to reach the display; else the hold ends first.
constexpr milliseconds holdLeftForPasteKey {100};
// How often a piece goes again for keys typed just before its paste key.
constexpr int longestRepair = 3;
// Longer caret moves try the accessibility interface before arrow keys.
constexpr qsizetype longestArrowMove = 500;

SyntheticKey syntheticKeyOf(KeystrokeAction::SimulatedKey key)
{
    using Key = KeystrokeAction::SimulatedKey;
    switch (key) {
    case Key::Tab:
        return SyntheticKey::tab;
    case Key::Return:
    case Key::Enter:
        return SyntheticKey::returnKey;
    case Key::Escape:
        return SyntheticKey::escape;
    case Key::Space:
        return SyntheticKey::space;
    case Key::Up:
        return SyntheticKey::up;
    case Key::Down:
        return SyntheticKey::down;
    case Key::Left:
        return SyntheticKey::left;
    case Key::Right:
        return SyntheticKey::right;
    case Key::Backspace:
        return SyntheticKey::backspace;
    case Key::Delete:
        return SyntheticKey::forwardDelete;
    }
    return SyntheticKey::tab;
}

// How the monitor reports the key back.
KeyboardMonitor::SpecialKey reportedAs(SyntheticKey key)
{
    using Special = KeyboardMonitor::SpecialKey;
    switch (key) {
    case SyntheticKey::backspace:
        return Special::backspace;
    case SyntheticKey::tab:
        return Special::tab;
    case SyntheticKey::returnKey:
        return Special::returnKey;
    case SyntheticKey::space:
        return Special::space;
    case SyntheticKey::up:
        return Special::arrowUp;
    case SyntheticKey::down:
        return Special::arrowDown;
    case SyntheticKey::left:
        return Special::arrowLeft;
    case SyntheticKey::right:
        return Special::arrowRight;
    case SyntheticKey::forwardDelete:
        return Special::deleteKey;
    case SyntheticKey::escape:
    case SyntheticKey::control:
    case SyntheticKey::shift:
    case SyntheticKey::v:
    case SyntheticKey::insert:
        break;
    }
    // Escape, and keys pressed with a modifier: the reset signal.
    return Special::escape;
}

} // namespace

InsertionRun::InsertionRun(const InsertionRunContext &context, InsertionPlan plan)
    : m_context(context)
    , m_plan(std::move(plan))
    , m_keys(context.collaborators.keys)
    , m_pasteboard(context.collaborators.pasteboard)
    , m_pacer(context.pacer)
{
    if (caretGoesBack()) {
        const QString text = m_plan.texts.join(QString());
        m_textAfterMark = Graphemes::suffix(text, Graphemes::count(text) - *m_plan.cursorPosition).toString();
    }
}

bool InsertionRun::perform()
{
    m_pacer.start();
    // Nothing is written unless every key can be typed.
    if (!m_keys || !m_keys->prepare(requiredKeys()))
        return false;
    // Whatever way the run ends, nothing of it outlives it: the keys held
    // meanwhile follow it, and then its own keys are forgotten.
    m_context.runningLedger.set(&m_ownKeys);
    const struct EndOwnKeys
    {
        InsertionRun &run;
        ~EndOwnKeys() { run.endOwnKeys(); }
    } endOwnKeys {*this};
    const struct LetGoAtEnd
    {
        InsertionRun &run;
        ~LetGoAtEnd() { run.letUserKeysGo(); }
    } letGoAtEnd {*this};
    const qsizetype firstPiece = firstPieceToPaste();
    qsizetype trailingDeletes = 0;
    if (firstPiece >= 0) {
        waitForTheEarlierPaste();
        bool written = false;
        const bool ran = hop([&] {
            snapshotSelections();
            // After the snapshot, which waits a moment at most for an owner
            // of the clipboard that does not answer, and before the last
            // look at what was typed:
            // every key typed before the hold is deleted with the
            // abbreviation and follows the expansion, every key after it
            // waits for the insertion's end.
            holdUserKeys();
            const TrailingKeyWatcher &watcher = m_context.trailingKeys;
            if (!m_plan.typedText.isEmpty()) {
                m_decision = watcher.currentDecision();
                m_watching = watcher.isWatching();
            }
            m_pasteTarget = pasteTarget();
            if (const std::optional<Refusal> elsewhere = whyKeysWouldGoElsewhere()) {
                copyInstead(*elsewhere);
                return;
            }
            const QString trailing = takeTrailingText();
            if (const std::optional<Refusal> gone = whyTheLineHasGone()) {
                copyInstead(*gone);
                return;
            }
            if (const std::optional<Refusal> unaccounted = whyKeysCannotBeAccountedFor()) {
                copyInstead(*unaccounted);
                return;
            }
            if (const std::optional<Refusal> untaken = whyTheEarlierPasteLeavesKeysUnaccounted()) {
                copyInstead(*untaken);
                return;
            }
            insertTrailingText(trailing);
            trailingDeletes = Graphemes::count(trailing);
            written = writeFirst(firstPiece);
        });
        if (!ran || m_copiedInstead) {
            endWatch();
            return false;
        }
        if (!written) {
            hop([&] { restore(); });
            return false;
        }
    }
    m_keys->releaseHeldModifiers();
    qCDebug(lcTextInserter) << "the Backspaces start at" << m_pacer.elapsed().count() << "ms";
    bool result
        = pressBackspaces(Graphemes::count(m_plan.typedText) + (m_plan.deletesDelimiter ? 1 : 0) + trailingDeletes);
    m_pacer.pause(m_plan.pauseAfterDeletion);

    const qsizetype lastPiece = m_plan.contents.size() - 1;
    const qsizetype lastPasted = lastPieceToPaste();
    for (qsizetype piece = 0; result && piece <= lastPiece; ++piece) {
        if (piece > 0 && !keysStillGoWhereTyped()) {
            result = false;
            break;
        }
        if (hasContent(piece)) {
            if (!pastePiece(piece, piece == firstPiece)) {
                result = false;
                break;
            }
            // The application has taken the last of what our keys insert:
            // the user's keys go now, not after the settle and the restore.
            if (piece == lastPasted && !typesAfter(piece))
                letUserKeysGo();
            m_pacer.pause(afterPasteKey);
            const milliseconds settle = piece == lastPiece ? settleAfterTheLastPiece() : m_plan.settleBetweenPieces;
            if (piece == lastPiece && caretGoesBack())
                letGoUnlessHeldFor(settle + runAtOnce + holdLeftForPasteKey, "the settle before the caret goes back");
            if (settle.count() > 0)
                pauseWatchingTheFetch(settle);
        }
        // What the user typed before the key goes after the expansion; what
        // comes after the key lands where it left the caret, as the next
        // pieces do.
        if (piece < m_plan.keystrokes.size()) {
            if (m_watching && !absorbTrailingText()) {
                result = false;
                break;
            }
            pressKey(syntheticKeyOf(m_plan.keystrokes[piece].key));
        }
    }
    // After the settle: an application that inserts a paste a moment after
    // it has taken it (Firefox) would move the caret first.
    if (result)
        placeCaret();
    // Our last key has gone: the keys held meanwhile follow it now, at the
    // caret mark where there is one. The run, not the hold's ceiling, ends
    // the hold; the restore needs no held keys.
    letUserKeysGo();
    if (!m_wroteAny)
        endWatch();
    else {
        waitForTheLastPaste();
        noteTheLastPaste();
        if (!hop([&] { restore(); }))
            result = false;
    }
    return result;
}

// A key typed between the last look and the paste key has landed before the
// piece. For a text piece the piece goes again: it is deleted with that key
// and what followed, and pasted anew, the keys after the expansion. Content
// that lands as more than text cannot be counted in Backspaces; the key
// stays before it.
bool InsertionRun::pastePiece(qsizetype piece, bool written)
{
    for (int attempt = 0;; ++attempt) {
        if (!written && !lateFetchCame())
            return false;
        if (!written && !hop([&] { written = writePiece(piece); }))
            written = false;
        if (!written)
            return false;
        m_pacer.pause(beforePasteKey);
        // Keys typed from the paste key on wait until the application has
        // the content: one that pastes later would put them before it.
        milliseconds pasteKeyAt {};
        bool sent = false;
        bool holdEnded = false;
        // A hold that reached its ceiling as the chord went out would let the
        // user's keys fall into it: near the ceiling the hold ends first, and
        // the keys it let go are looked at again.
        const auto pasteKey = [&] {
            if (m_holdsUserKeys && !holdLastsFor(holdLeftForPasteKey)) {
                qCInfo(lcTextInserter) << "the hold of the user's keys ends before the paste key, near its ceiling";
                letUserKeysGo();
                holdEnded = true;
                return;
            }
            pasteKeyAt = m_pacer.elapsed();
            sent = sendPasteChord();
            qCDebug(lcTextInserter) << "the paste key goes out at" << pasteKeyAt.count() << "ms";
        };
        do {
            holdEnded = false;
            // Before the last look at what was typed, so that the paste key
            // follows that look at once. While the keyboards are held, no
            // key of the user's can fall into the chord.
            if (!m_holdsUserKeys)
                m_keys->waitUntilKeysAreUp(longestWaitForKeysUp);
            if (!absorbTrailingText(pasteKey))
                return false;
        } while (holdEnded);
        // The last look may have added to the piece.
        const QString pastedText = textPastedBy(piece);
        QString typedBefore;
        if (sent) {
            waitUntilFetched(pasteKeyAt);
            m_lastPasteKeyAt = pasteKeyAt;
            // Keys typed after the paste key follow the piece; the next look
            // takes them.
            if (m_watching)
                hop([&] { typedBefore = takeTrailingText(Typed::beforeOurLastKey); });
        }
        if (!sent)
            return false;
        if (typedBefore.isEmpty() || pastedText.isEmpty() || attempt == longestRepair)
            return true;
        // Backspaces before the application has the piece would delete the
        // text before it.
        if (!lateFetchCame())
            return false;
        insertTrailingText(typedBefore);
        if (m_watching && !absorbTrailingText())
            return false;
        pressBackspaces(Graphemes::count(pastedText) + Graphemes::count(typedBefore));
        written = false;
    }
}

milliseconds InsertionRun::sinceStart() const
{
    return milliseconds(m_context.clock.elapsed());
}

bool InsertionRun::hop(const std::function<void()> &work)
{
    return runOnMainWithTimeout(work, m_context.gateLimit);
}

QList<SyntheticKey> InsertionRun::requiredKeys() const
{
    QList<SyntheticKey> keys {SyntheticKey::backspace, SyntheticKey::left, SyntheticKey::control, SyntheticKey::v,
        SyntheticKey::shift, SyntheticKey::insert};
    for (const KeystrokeAction &keystroke : m_plan.keystrokes)
        keys.append(syntheticKeyOf(keystroke.key));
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
        if (hasContent(piece))
            return piece;
    }
    return -1;
}

bool InsertionRun::typesAfter(qsizetype piece) const
{
    return piece < m_plan.keystrokes.size() || caretGoesBack();
}

bool InsertionRun::hasContent(qsizetype piece) const
{
    return !m_plan.texts[piece].isEmpty() || !m_plan.contents[piece].isEmpty();
}

// Terminals paste only the plain form of rich content.
QString InsertionRun::textPastedBy(qsizetype piece) const
{
    const PasteboardContent &content = m_plan.contents[piece];
    if (content.isEmpty())
        return m_plan.texts[piece];
    if (m_chord.key != SyntheticKey::insert)
        return {};
    for (const PasteboardItem &item : content) {
        if (item.format == u"text/plain")
            return QString::fromUtf8(item.data);
    }
    return {};
}

PasteboardContent InsertionRun::contentOf(qsizetype piece) const
{
    return m_plan.contents[piece].isEmpty() ? plainTextContent(m_plan.texts[piece]) : m_plan.contents[piece];
}

void InsertionRun::snapshotSelections()
{
    m_chord = PasteChord::ofFrontmost(m_context.collaborators.workspace);
    // What the insertion before this one handed over is what the
    // selections held before either, unless another program wrote since.
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        std::optional<PasteboardContent> waiting = m_context.restore.takeWaiting(selection);
        if (waiting && !m_pasteboard.changedSinceOurWrite(selection))
            m_firstSnapshots[SelectionRestore::indexOf(selection)] = *std::move(waiting);
        else
            keepSnapshot(selection, m_firstSnapshots[SelectionRestore::indexOf(selection)]);
    }
    m_context.restore.restoreHandedOver();
}

// An owner that does not answer in time keeps nobody waiting: what it held
// is not put back.
void InsertionRun::keepSnapshot(Pasteboard::Selection selection, PasteboardContent &snapshot)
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

bool InsertionRun::writeFirst(qsizetype piece)
{
    m_wroteAny = true;
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections))
        written = m_pasteboard.write(selection, contentOf(piece)) && written;
    return written;
}

void InsertionRun::holdUserKeys()
{
    UserKeyboardHold *hold = m_context.collaborators.keyboardHold;
    // Read before the hold starts its own clock: the run's reckoning of the
    // ceiling comes no later than the hold's.
    m_holdEndsAt = m_pacer.elapsed() + TextInserter::longestHold;
    const std::chrono::milliseconds takenAt = sinceStart();
    const UserKeyboardHold::Taken taken
        = hold ? hold->take(TextInserter::longestHold) : UserKeyboardHold::Taken::unavailable;
    m_holdsUserKeys = taken == UserKeyboardHold::Taken::held;
    if (m_holdsUserKeys)
        m_heldUserKeysFrom = takenAt;
    m_deviceGrabbedElsewhere = taken == UserKeyboardHold::Taken::deviceGrabbedElsewhere;
    if (m_holdsUserKeys)
        qCDebug(lcTextInserter) << "the user's keyboards are held from"
                                << (m_holdEndsAt - TextInserter::longestHold).count() << "ms to"
                                << m_pacer.elapsed().count() << "ms";
    if (m_holdsUserKeys && m_context.afterKeyboardsHeld)
        m_context.afterKeyboardsHeld();
}

// The window the abbreviation was typed in (keys go out only while it has
// the focus), else the frontmost one.
quint64 InsertionRun::pasteTarget() const
{
    if (const quint64 window = m_decision ? m_context.decisions.value(*m_decision).window : 0; window != 0)
        return window;
    const Workspace *workspace = m_context.collaborators.workspace;
    const std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    return frontmost ? frontmost->windowId : 0;
}

// A window clicked into while the snippet was worked out, or a prompt that
// took the keyboard, would get our Backspaces and the expansion. Only a typed
// abbreviation has a window of its own.
std::optional<InsertionRun::Refusal> InsertionRun::whyKeysWouldGoElsewhere() const
{
    const quint64 window = m_decision ? m_context.decisions.value(*m_decision).window : 0;
    if (window == 0)
        return {};
    Workspace *workspace = m_context.collaborators.workspace;
    // Two grabs send the keys elsewhere: one of a keyboard device, which the
    // hold met as it took the keys, and one of the keyboard's focus, which
    // the workspace tells from focus events. A shortcut pressed with the
    // delimiter may have started the latter a moment before the keyboards
    // were held.
    if (workspace)
        workspace->catchUpOnKeyboardGrabs();
    if (m_deviceGrabbedElsewhere || (workspace && workspace->isKeyboardGrabbed()))
        return Refusal {CopyReason::keyboardTaken, QStringLiteral("another program holds the keyboard")};
    if (!m_keys->hasKeyboardFocus(window))
        return Refusal {CopyReason::windowChanged,
            QStringLiteral("the keyboard has left the window the abbreviation was typed in")};
    return std::nullopt;
}

// A Return typed after the abbreviation that reached a terminal before the
// hold has sent the line with the abbreviation in it: Backspaces cannot
// reach it any more, and the expansion would land at the next prompt.
std::optional<InsertionRun::Refusal> InsertionRun::whyTheLineHasGone() const
{
    const Workspace *workspace = m_context.collaborators.workspace;
    const std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!m_decision || !frontmost || !frontmost->isTerminalEmulator
        || m_context.trailingKeys.endedBy() != KeyboardMonitor::SpecialKey::returnKey)
        return std::nullopt;
    return Refusal {CopyReason::keysUnaccounted,
        QStringLiteral("a Return typed after the abbreviation has sent the terminal's line")};
}

// A late start gave the user time to go on: a key that did more than add
// text (a Return, an arrow, a Backspace) reached the application before the
// keyboards were held, and the Backspaces would delete what the insertion
// never saw typed.
std::optional<InsertionRun::Refusal> InsertionRun::whyKeysCannotBeAccountedFor() const
{
    const auto decided = m_decision ? m_context.decisions.constFind(*m_decision) : m_context.decisions.cend();
    if (decided == m_context.decisions.cend() || !m_context.trailingKeys.endedBy())
        return std::nullopt;
    const milliseconds late = sinceStart() - decided->at;
    if (late < m_context.lateStartLimit)
        return std::nullopt;
    return Refusal {CopyReason::keysUnaccounted,
        QStringLiteral("the keys typed in the %1 ms since the abbreviation could not be accounted for")
            .arg(late.count())};
}

// Our Backspaces before the last insertion's paste deleted what the user had
// typed on, this abbreviation's keys among them, for the paste to put back:
// an application that never took that paste left them deleted.
std::optional<InsertionRun::Refusal> InsertionRun::whyTheEarlierPasteLeavesKeysUnaccounted() const
{
    const SelectionRestore::LastPaste &earlier = m_context.restore.lastPaste();
    const auto decided = m_decision ? m_context.decisions.constFind(*m_decision) : m_context.decisions.cend();
    if (!earlier.untaken || earlier.window != m_pasteTarget || decided == m_context.decisions.cend()
        || decided->at > earlier.endedAt)
        return std::nullopt;
    return Refusal {CopyReason::keysUnaccounted,
        QStringLiteral("the application never took the paste of the expansion before, which held keys typed since")};
}

// The expansion as it would have landed, richest piece first.
void InsertionRun::copyInstead(const Refusal &refusal)
{
    qCInfo(lcTextInserter).noquote() << "nothing is typed:" << refusal.why << "- the expansion is copied instead";
    PasteboardContent content = plainTextContent(m_plan.texts.join(QString()));
    for (const PasteboardContent &piece : std::as_const(m_plan.contents)) {
        if (!piece.isEmpty()) {
            content = piece;
            break;
        }
    }
    m_pasteboard.write(Pasteboard::Selection::clipboard, content);
    m_copiedInstead = true;
    m_context.copiedInstead = int(refusal.reason);
}

// What was typed so far stays; nothing more is typed.
bool InsertionRun::keysStillGoWhereTyped()
{
    std::optional<Refusal> elsewhere;
    if (!hop([&] { elsewhere = whyKeysWouldGoElsewhere(); }) || !elsewhere)
        return true;
    qCInfo(lcTextInserter).noquote() << "the insertion stops:" << elsewhere->why;
    return false;
}

bool InsertionRun::holdLastsFor(milliseconds span) const
{
    return m_holdsUserKeys && m_pacer.elapsed() + span < m_holdEndsAt;
}

void InsertionRun::letGoUnlessHeldFor(milliseconds span, const char *before)
{
    if (!m_holdsUserKeys || holdLastsFor(span))
        return;
    qCInfo(lcTextInserter).noquote() << "the hold of the user's keys ends before" << before << "- near its ceiling";
    letUserKeysGo();
}

void InsertionRun::letUserKeysGo()
{
    if (!std::exchange(m_holdsUserKeys, false))
        return;
    const milliseconds asked = m_pacer.elapsed();
    m_context.collaborators.keyboardHold->release();
    qCDebug(lcTextInserter) << "the user's keyboards are let go from" << asked.count() << "ms to"
                            << m_pacer.elapsed().count() << "ms";
}

// Another program's content that arrived between two pieces is what the
// restore puts back.
bool InsertionRun::writePiece(qsizetype piece)
{
    m_pieceOnClipboard = piece;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        if (m_pasteboard.changedSinceOurWrite(selection))
            keepSnapshot(selection, m_secondSnapshots[SelectionRestore::indexOf(selection)].emplace());
        written = m_pasteboard.write(selection, contentOf(piece)) && written;
    }
    return written;
}

// An abbreviation completed meanwhile expands next: the selections are put
// back once, after its insertion. While the user types on, one may still be
// completed: the restore waits for a pause in the typing.
void InsertionRun::restore()
{
    TrailingKeyWatcher &watcher = m_context.trailingKeys;
    watcher.catchUp();
    const bool handOver = m_decision && watcher.currentDecision() == m_decision && watcher.hasWaitingDecision();
    const bool untilTypingPauses = !handOver && !m_pasteAwaitsFetch && m_heldUserKeysFrom
        && m_context.restore.typedSince(*m_heldUserKeysFrom - SelectionRestore::typingPause);
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections)) {
        const int index = SelectionRestore::indexOf(selection);
        if (m_unreadable[index] || m_pasteboard.changedSinceOurWrite(selection))
            continue;
        const PasteboardContent &before = m_secondSnapshots[index].value_or(m_firstSnapshots[index]);
        if (handOver || untilTypingPauses)
            m_context.restore.handOver(selection, before);
        else if (m_pasteAwaitsFetch)
            m_context.restore.restoreOnceFetched(selection, before);
        else
            m_pasteboard.restore(selection, before);
    }
    if (untilTypingPauses)
        m_context.restore.restoreWhenTypingPauses();
    // Last: the keys held back since the decision go to the application
    // once the clipboard is its own again.
    if (m_decision)
        watcher.stop(*m_decision);
}

QString InsertionRun::takeTrailingText(Typed typed)
{
    if (!m_watching)
        return {};
    TrailingKeyWatcher &watcher = m_context.trailingKeys;
    const OwnKeyLedger::Counts sent = m_ownKeys.sent();
    const QString text
        = typed == Typed::beforeOurLastKey ? watcher.takeTextTypedBeforeOwnKeys(sent) : watcher.takeTrailingText(sent);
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
    if (m_ownKeys.awaitsEcho())
        hop([&] { m_context.trailingKeys.catchUp(); });
    m_context.runningLedger.set(nullptr);
}

bool InsertionRun::pressKey(SyntheticKey key)
{
    m_ownKeys.noteSent(reportedAs(key));
    const bool down = m_keys->send(key, true);
    m_pacer.pause(keyDownTime);
    const bool up = m_keys->send(key, false);
    m_pacer.pause(afterKey);
    return down && up;
}

// The keys the hold lets go reach the application after every key of ours
// the server has had first, whatever the pace. A run the hold would not
// outlast at the usual pace goes out at once, so that the run, not the
// hold's ceiling, decides where the user's keys land; where even that has
// no time left, the hold ends before the run. A run asked for at once goes
// at once.
bool InsertionRun::pressKeys(SyntheticKey key, qsizetype count, Pace pace)
{
    if (pace == Pace::usual && m_holdsUserKeys && !holdLastsFor(count * keyPace + holdLeftForPasteKey)) {
        if (holdLastsFor(runAtOnce + holdLeftForPasteKey)) {
            pace = Pace::atOnce;
        } else {
            qCInfo(lcTextInserter) << "the hold of the user's keys ends before a run of" << count
                                   << "keys, near its ceiling";
            letUserKeysGo();
        }
    }
    if (pace == Pace::atOnce) {
        for (qsizetype index = 0; index < count; ++index)
            m_ownKeys.noteSent(reportedAs(key));
        return m_keys->sendPresses(key, count);
    }
    bool pressed = true;
    for (qsizetype index = 0; index < count; ++index)
        pressed = pressKey(key) && pressed;
    return pressed;
}

bool InsertionRun::pressBackspaces(qsizetype count)
{
    return pressKeys(SyntheticKey::backspace, count);
}

bool InsertionRun::sendPasteChord()
{
    for (const Pasteboard::Selection selection : std::as_const(m_chord.selections))
        m_pasteboard.countFetchesBy(selection, m_pasteTarget);
    m_ownKeys.noteSent(reportedAs(m_chord.key));
    return m_keys->sendChord(m_chord.modifier, m_chord.key);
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
            if (!typed.isEmpty() && m_pieceOnClipboard == lastPiece)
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
        pressBackspaces(Graphemes::count(typed));
    }
}

// The last paste owns the clipboard until the application is done with it:
// a write now would hand it the next piece in place of a form it still asks
// for. It is waited for as long as the clipboard keeps a late paste; one
// never taken stops the insertion, and the restore still waits for it.
bool InsertionRun::lateFetchCame()
{
    if (!m_pasteAwaitsFetch)
        return true;
    if (!waitUntilDone(m_lastPasteKeyAt + SelectionRestore::lateFetchLimit)) {
        qCWarning(lcTextInserter) << "the insertion stops: the application did not take the pasted text within"
                                  << SelectionRestore::lateFetchLimit.count() << "ms";
        return false;
    }
    qCDebug(lcTextInserter) << "the application was done with the pasted text by"
                            << (m_pacer.elapsed() - m_lastPasteKeyAt).count() << "ms after the paste key";
    // As after a paste taken in time: the answer has gone out before our
    // next key.
    hop([] {});
    return true;
}

bool InsertionRun::waitUntilDone(milliseconds until)
{
    m_pasteAwaitsFetch = !waitUntilDone(*m_lastPasteFetches, until);
    return !m_pasteAwaitsFetch;
}

bool InsertionRun::waitUntilDone(PasteFetchWatch &watch, milliseconds until)
{
    bool done = watch.isDone(m_pacer.elapsed());
    while (!done && m_pacer.elapsed() < until) {
        m_pacer.pause(fetchPoll);
        done = watch.isDone(m_pacer.elapsed());
    }
    return done;
}

// The keys typed on may go once the application has taken the content (a
// form asked for and answered, none being served): it pastes before it
// handles them. The content stays on the clipboard until the paste is done
// by the watch's rule: the pauses after the paste key count towards that
// quiet time, and the next write or the restore waits for the rest.
void InsertionRun::waitUntilFetched(milliseconds pasteKeyAt)
{
    const SelectionRestore::LastPaste &last = m_context.restore.lastPaste();
    PasteFetchWatch &watch = m_lastPasteFetches.emplace(
        m_pasteboard, m_chord.selections, pasteKeyAt, last.window == m_pasteTarget ? last.reads : 1);
    const auto taken = [&] {
        m_pasteAwaitsFetch = !watch.isDone(m_pacer.elapsed());
        return watch.wasFetched() && !watch.isServing();
    };
    while (!taken() && m_pacer.elapsed() < pasteKeyAt + TextInserter::fetchLimit)
        m_pacer.pause(fetchPoll);
    if (!watch.wasFetched())
        qCWarning(lcTextInserter) << "the application did not fetch the pasted text within"
                                  << TextInserter::fetchLimit.count() << "ms of the paste key";
    else if (watch.isServing())
        qCWarning(lcTextInserter) << "a request for the pasted content was still being served at the limit";
    else
        qCDebug(lcTextInserter) << "the application took the pasted content"
                                << (watch.lastRequestAt() - pasteKeyAt).count() << "ms after the paste key";
    // The bytes are handed out on the main thread; once it has ended that
    // turn, a request under way has been answered, ahead of any key let go.
    hop([] {});
}

// The application may still be pasting what the last insertion offered, or
// not have taken it yet: a write now would change what it pastes, or make it
// paste nothing, and our Backspaces could land before the paste. It is
// waited for until the restore at the late limit settles it.
void InsertionRun::waitForTheEarlierPaste()
{
    SelectionRestore::LastPaste &earlier = m_context.restore.lastPaste();
    if (!std::exchange(earlier.unfinished, false))
        return;
    PasteFetchWatch watch(m_pasteboard, earlier.selections, m_pacer.elapsed());
    const milliseconds until = m_pacer.elapsed() + std::max(milliseconds(0), earlier.settledAt - sinceStart());
    waitUntilDone(watch, until);
    if (watch.wasFetched())
        earlier.untaken = false;
}

void InsertionRun::noteTheLastPaste()
{
    SelectionRestore::LastPaste &last = m_context.restore.lastPaste();
    last.window = m_pasteTarget;
    last.selections = m_chord.selections;
    last.endedAt = sinceStart();
    last.untaken = !m_lastPasteFetches || !m_lastPasteFetches->wasFetched();
    last.unfinished = m_pasteAwaitsFetch;
    last.settledAt = last.endedAt + SelectionRestore::lateFetchLimit - (m_pacer.elapsed() - m_lastPasteKeyAt);
    if (!last.untaken)
        last.reads = m_lastPasteFetches->answered();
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

// A request for another form that came during the pause counts from when it
// came, not from when the insertion next looks: the quiet before the next
// write or the restore then ends when it should.
void InsertionRun::pauseWatchingTheFetch(milliseconds duration)
{
    const milliseconds until = m_pacer.elapsed() + duration;
    while (m_pasteAwaitsFetch && m_pacer.elapsed() < until) {
        m_pacer.pause(std::min(fetchPoll, until - m_pacer.elapsed()));
        m_pasteAwaitsFetch = !m_lastPasteFetches->isDone(m_pacer.elapsed());
    }
    if (m_pacer.elapsed() < until)
        m_pacer.pause(until - m_pacer.elapsed());
}

void InsertionRun::waitForTheLastPaste()
{
    if (!m_pasteAwaitsFetch || waitUntilDone(m_lastPasteKeyAt + TextInserter::fetchLimit))
        return;
    qCWarning(lcTextInserter) << "the application still asked for the pasted content at the limit, last"
                              << (m_lastPasteFetches->lastRequestAt() - m_lastPasteKeyAt).count()
                              << "ms after the paste key; the clipboard is put back once it is done";
}

bool InsertionRun::caretGoesBack() const
{
    if (!m_plan.cursorPosition)
        return false;
    return std::none_of(m_plan.keystrokes.cbegin(), m_plan.keystrokes.cend(),
        [mark = *m_plan.cursorPosition](const KeystrokeAction &keystroke) { return keystroke.position >= mark; });
}

// Once, after the last piece: a caret moved earlier would make the keys and
// pieces that follow land in the middle of the text. It goes back to the
// mark, after what was typed on and pasted there; the keys still held land
// there when the hold ends.
void InsertionRun::placeCaret()
{
    if (!caretGoesBack())
        return;
    // A hold too near its ceiling for the whole move ends before it, not
    // during it: the keys it lets go land after the text, where the look
    // below finds them.
    letGoUnlessHeldFor(runAtOnce + holdLeftForPasteKey, "the caret goes back");
    // What reached the application after the last paste key, where the
    // keyboards were not held, is in place after the text; the caret goes
    // back over it too.
    QString typedAfter;
    hop([&] { typedAfter = takeTrailingText(); });
    stopWatching();
    const qsizetype back = Graphemes::count(m_textAfterMark + typedAfter);
    if (back < 1)
        return;
    if (back > longestArrowMove && moveCaretThroughAccessibility(back, typedAfter))
        return;
    // Keys the user types on once the hold has ended would fall into a move
    // at the usual pace; at once, they follow it.
    const bool letGoEarly = m_heldUserKeysFrom && !m_holdsUserKeys;
    pressKeys(SyntheticKey::left, back, letGoEarly ? Pace::atOnce : Pace::usual);
}

bool InsertionRun::moveCaretThroughAccessibility(qsizetype back, const QString &typedAfter)
{
    AccessibilityService *accessibility = m_context.collaborators.accessibility;
    Workspace *workspace = m_context.collaborators.workspace;
    if (!accessibility)
        return false;
    // The element counts its text in code points.
    const qsizetype codePoints = Graphemes::suffix(m_plan.texts.join(QString()) + typedAfter, back).toUcs4().size();
    bool moved = false;
    hop([&] {
        const std::optional<AccessibleElement> element
            = accessibility->typingFocus(workspace ? workspace->frontmostApplication() : std::nullopt).element;
        if (!element)
            return;
        AccessibilityProvider &provider = accessibility->provider();
        const std::optional<int> caret = QCoro::waitFor(provider.caretOffset(*element));
        if (caret && *caret >= codePoints)
            moved = provider.setCaretOffset(*element, int(*caret - codePoints));
    });
    return moved;
}

void InsertionRun::stopWatching()
{
    m_watching = false;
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
