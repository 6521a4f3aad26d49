#include "expansion/InsertionKeys.h"

#include "expansion/InsertionHold.h"
#include "expansion/InsertionLogging_p.h"
#include "expansion/InsertionPacer.h"
#include "platform/PasteChord.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

// One key of a run of keys at the usual pace.
constexpr milliseconds keyPace {6};

// Some applications drop keys that reach them close together (AbiWord
// loses Backspaces 1 ms apart, none 5 ms apart), and an erasing key lost
// leaves text that should have gone: erasing keys sent at once keep the
// usual pace, kept by the display itself.
milliseconds apartAtOnce(SyntheticKey key)
{
    return key == SyntheticKey::backspace || key == SyntheticKey::forwardDelete ? keyPace : milliseconds(0);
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

InsertionKeys::InsertionKeys(KeySynthesizer *keys, InsertionPacer &pacer, InsertionHold &hold)
    : m_keys(keys)
    , m_pacer(pacer)
    , m_hold(hold)
{ }

bool InsertionKeys::pressKey(SyntheticKey key)
{
    // Down and up in one batch: a thread (or display) stalled between the
    // two on a busy machine would leave the key down past the display's
    // repeat delay, and the display would type it again and again.
    const bool pressed = pressAtOnce(key, 1);
    m_pacer.pause(keyPace);
    return pressed;
}

// The keys the hold lets go reach the application after every key of ours
// the server has had first, whatever the pace. A run the hold would not
// outlast at the usual pace goes out at once, so that the run, not the
// hold's ceiling, decides where the user's keys land; where even that has
// no time left, the hold ends before the run. A run asked for at once goes
// at once. The rest of a run is reckoned anew before each of its keys.
bool InsertionKeys::pressKeys(SyntheticKey key, qsizetype count, Pace pace)
{
    bool pressed = true;
    for (qsizetype index = 0; index < count; ++index) {
        if (pace == Pace::usual)
            pace = paceWithinTheHold(key, count - index);
        if (pace == Pace::atOnce)
            return pressAtOnce(key, count - index) && pressed;
        pressed = pressKey(key) && pressed;
    }
    return pressed;
}

// On a busy machine the display may take many times a key's pace to answer
// each of our batches: every batch still to go is reckoned at the slowest
// answer so far.
InsertionKeys::Pace InsertionKeys::paceWithinTheHold(SyntheticKey key, qsizetype keysLeft)
{
    if (!m_hold.isHeld() || m_hold.lastsFor(keysLeft * (keyPace + m_hold.slowestAnswer())))
        return Pace::usual;
    if (m_hold.lastsFor(runAtOnceTakes() + (keysLeft - 1) * apartAtOnce(key))) {
        qCDebug(lcTextInserter) << "a run of" << keysLeft << "keys goes at once, within the hold";
        return Pace::atOnce;
    }
    qCInfo(lcTextInserter) << "the hold of the user's keys ends before a run of" << keysLeft
                           << "keys, near its ceiling";
    m_hold.letGo();
    return Pace::usual;
}

milliseconds InsertionKeys::runAtOnceTakes() const
{
    return m_hold.slowestAnswer(runAtOnce);
}

bool InsertionKeys::pressAtOnce(SyntheticKey key, qsizetype count)
{
    for (qsizetype index = 0; index < count; ++index)
        m_ledger.noteSent(reportedAs(key));
    const milliseconds apart = apartAtOnce(key);
    return timeTheAnswer([&] { return m_keys->sendPresses(key, count, apart); }, (count - 1) * apart);
}

bool InsertionKeys::timeTheAnswer(const std::function<bool()> &send, milliseconds paced)
{
    const milliseconds sentAt = m_pacer.elapsed();
    const bool sent = send();
    m_hold.noteAnswer(std::max(milliseconds(0), m_pacer.elapsed() - sentAt - paced));
    return sent;
}

bool InsertionKeys::pressBackspaces(qsizetype count)
{
    return pressKeys(SyntheticKey::backspace, count);
}

bool InsertionKeys::sendPasteChord(const PasteChord &chord)
{
    m_ledger.noteSent(reportedAs(chord.key));
    return timeTheAnswer([&] { return m_keys->sendChord(chord.modifier, chord.key); }, {});
}
