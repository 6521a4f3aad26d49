#include "expansion/InsertionRun_p.h"

#include "base/Graphemes.h"
#include "expansion/MainThreadGate.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/AccessibilityProvider.h"
#include "platform/Workspace.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds keyHold {5};
constexpr milliseconds afterKey {1};
constexpr milliseconds beforePasteKey {5};
constexpr milliseconds pasteKeyHold {10};
constexpr milliseconds afterPasteKey {30};
constexpr milliseconds fetchPoll {1};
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

int indexOf(Pasteboard::Selection selection)
{
    return selection == Pasteboard::Selection::clipboard ? 0 : 1;
}

} // namespace

InsertionRun::InsertionRun(TextInserter &inserter, InsertionPlan plan)
    : m_inserter(inserter)
    , m_plan(std::move(plan))
    , m_keys(inserter.m_collaborators.keys)
    , m_pasteboard(inserter.m_collaborators.pasteboard)
    , m_pacer(*inserter.m_pacer)
{ }

bool InsertionRun::perform()
{
    m_pacer.start();
    // Nothing is written unless every key can be typed.
    if (!m_keys || !m_keys->prepare(requiredKeys()))
        return false;
    const qsizetype firstPiece = firstPieceToPaste();
    qsizetype trailingDeletes = 0;
    if (firstPiece >= 0) {
        bool written = false;
        const bool ran = hop([&] {
            m_watching = m_plan.isText && !m_plan.typedText.isEmpty() && m_inserter.m_trailingKeys->isWatching();
            trailingDeletes = Graphemes::count(takeTrailingText());
            written = snapshotAndWriteFirst(firstPiece);
        });
        if (!ran) {
            endWatch();
            return false;
        }
        if (!written) {
            hop([&] { restore(); });
            return false;
        }
    }
    m_keys->releaseHeldModifiers();
    bool result
        = pressBackspaces(Graphemes::count(m_plan.typedText) + (m_plan.deletesDelimiter ? 1 : 0) + trailingDeletes);
    m_pacer.pause(m_plan.pauseAfterDeletion);

    const qsizetype lastPiece = m_plan.contents.size() - 1;
    for (qsizetype piece = 0; result && piece <= lastPiece; ++piece) {
        if (hasContent(piece)) {
            bool written = piece == firstPiece;
            if (!written && !hop([&] { written = writePiece(piece); }))
                written = false;
            if (!written) {
                result = false;
                break;
            }
            m_pacer.pause(beforePasteKey);
            if (m_watching && !absorbTrailingText(piece)) {
                result = false;
                break;
            }
            const milliseconds pasteKeyAt = m_pacer.elapsed();
            if (!sendPasteChord()) {
                result = false;
                break;
            }
            m_pacer.pause(afterPasteKey);
            const milliseconds settle = piece == lastPiece ? m_plan.settleAfterLastPiece : m_plan.settleBetweenPieces;
            if (settle.count() > 0)
                m_pacer.pause(settle);
            waitUntilFetched(pasteKeyAt);
        }
        if (piece < m_plan.keystrokes.size()) {
            stopWatching();
            pressKey(syntheticKeyOf(m_plan.keystrokes[piece].key));
        }
    }
    if (result)
        placeCaret();
    if (!m_wroteAny)
        endWatch();
    else if (!hop([&] { restore(); }))
        result = false;
    return result;
}

bool InsertionRun::hop(const std::function<void()> &work)
{
    return runOnMainWithTimeout(work, m_inserter.m_gateLimit);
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

bool InsertionRun::hasContent(qsizetype piece) const
{
    return m_plan.isText ? !m_plan.texts[piece].isEmpty() : !m_plan.contents[piece].isEmpty();
}

PasteboardContent InsertionRun::contentOf(qsizetype piece) const
{
    return m_plan.isText ? plainTextContent(m_plan.texts[piece]) : m_plan.contents[piece];
}

bool InsertionRun::snapshotAndWriteFirst(qsizetype piece)
{
    const Workspace *workspace = m_inserter.m_collaborators.workspace;
    const bool inTerminal
        = workspace && workspace->frontmostApplication() && workspace->frontmostApplication()->isTerminalEmulator;
    m_chord = inTerminal ? Chord::shiftInsert : Chord::controlV;
    m_selections = {Pasteboard::Selection::clipboard};
    if (inTerminal)
        m_selections.append(Pasteboard::Selection::primary);
    for (const Pasteboard::Selection selection : std::as_const(m_selections))
        m_firstSnapshots[indexOf(selection)] = m_pasteboard.snapshot(selection);
    m_wroteAny = true;
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_selections))
        written = m_pasteboard.write(selection, contentOf(piece)) && written;
    return written;
}

// Another program's content that arrived between two pieces is what the
// restore puts back.
bool InsertionRun::writePiece(qsizetype piece)
{
    bool written = true;
    for (const Pasteboard::Selection selection : std::as_const(m_selections)) {
        if (m_pasteboard.changedSinceOurWrite(selection))
            m_secondSnapshots[indexOf(selection)] = m_pasteboard.snapshot(selection);
        written = m_pasteboard.write(selection, contentOf(piece)) && written;
    }
    return written;
}

void InsertionRun::restore()
{
    m_inserter.m_trailingKeys->stop();
    for (const Pasteboard::Selection selection : std::as_const(m_selections)) {
        if (m_pasteboard.changedSinceOurWrite(selection))
            continue;
        const int index = indexOf(selection);
        m_pasteboard.restore(selection, m_secondSnapshots[index].value_or(m_firstSnapshots[index]));
    }
}

QString InsertionRun::takeTrailingText()
{
    if (!m_watching)
        return {};
    TrailingKeyWatcher &watcher = *m_inserter.m_trailingKeys;
    const QString text = watcher.takeTrailingText(m_backspacesSent, m_resetsSent);
    m_watching = watcher.isWatching();
    m_plan.texts.last() += text;
    return text;
}

bool InsertionRun::pressKey(SyntheticKey key)
{
    if (key == SyntheticKey::backspace)
        ++m_backspacesSent;
    const bool down = m_keys->send(key, true);
    m_pacer.pause(keyHold);
    const bool up = m_keys->send(key, false);
    m_pacer.pause(afterKey);
    return down && up;
}

bool InsertionRun::pressKeys(SyntheticKey key, qsizetype count)
{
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
    const SyntheticKey modifier = m_chord == Chord::controlV ? SyntheticKey::control : SyntheticKey::shift;
    const SyntheticKey key = m_chord == Chord::controlV ? SyntheticKey::v : SyntheticKey::insert;
    // The monitor reports either chord as the reset signal.
    ++m_resetsSent;
    bool sent = m_keys->send(modifier, true) && m_keys->send(key, true);
    m_pacer.pause(pasteKeyHold);
    sent = m_keys->send(key, false) && sent;
    return m_keys->send(modifier, false) && sent;
}

// Characters typed since the last look are deleted and added to the last
// piece; the look repeats until one finds none, so that nothing typed before
// the paste key stays in the middle of the text.
bool InsertionRun::absorbTrailingText(qsizetype piece)
{
    const bool isLastPiece = piece == m_plan.contents.size() - 1;
    for (;;) {
        QString typed;
        bool written = true;
        const bool ran = hop([&] {
            typed = takeTrailingText();
            if (!typed.isEmpty() && isLastPiece)
                written = writePiece(piece);
        });
        if (!ran || !written)
            return false;
        if (typed.isEmpty())
            return true;
        pressBackspaces(Graphemes::count(typed));
        if (!m_watching)
            return true;
    }
}

void InsertionRun::waitUntilFetched(milliseconds pasteKeyAt)
{
    const auto fetched = [this] {
        for (const Pasteboard::Selection selection : std::as_const(m_selections)) {
            if (m_pasteboard.wasFetched(selection))
                return true;
        }
        return false;
    };
    while (!fetched() && m_pacer.elapsed() < pasteKeyAt + TextInserter::fetchLimit)
        m_pacer.pause(fetchPoll);
}

// Once, after the last piece: a caret moved earlier would make the keys and
// pieces that follow land in the middle of the text.
void InsertionRun::placeCaret()
{
    if (!m_plan.cursorPosition)
        return;
    const qsizetype mark = *m_plan.cursorPosition;
    for (const KeystrokeAction &keystroke : std::as_const(m_plan.keystrokes)) {
        if (keystroke.position >= mark)
            return;
    }
    const qsizetype back = Graphemes::count(m_plan.texts.join(QString())) - mark;
    if (back < 1)
        return;
    stopWatching();
    if (back > longestArrowMove && moveCaretThroughAccessibility(back))
        return;
    pressKeys(SyntheticKey::left, back);
}

bool InsertionRun::moveCaretThroughAccessibility(qsizetype back)
{
    AccessibilityProvider *accessibility = m_inserter.m_collaborators.accessibility;
    if (!accessibility)
        return false;
    // The element counts its text in code points.
    const qsizetype codePoints = Graphemes::suffix(m_plan.texts.join(QString()), back).toUcs4().size();
    bool moved = false;
    hop([&] {
        const std::optional<AccessibleElement> element = accessibility->focusedElement();
        if (!element)
            return;
        const std::optional<int> caret = QCoro::waitFor(accessibility->caretOffset(*element));
        if (caret && *caret >= codePoints)
            moved = accessibility->setCaretOffset(*element, int(*caret - codePoints));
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
    TrailingKeyWatcher *watcher = m_inserter.m_trailingKeys;
    QMetaObject::invokeMethod(
        watcher, [watcher] { watcher->stop(); }, Qt::QueuedConnection);
}
