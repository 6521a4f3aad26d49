#pragma once

#include "expansion/KeyboardMonitor.h"
#include "expansion/OwnKeyLedger.h"
#include "macros/KeystrokeAction.h"
#include "platform/KeySynthesizer.h"

#include <chrono>
#include <functional>

class InsertionHold;
class InsertionPacer;
struct PasteChord;

// The key a keystroke of a snippet presses.
SyntheticKey syntheticKeyOf(KeystrokeAction::SimulatedKey key);

// Sends one insertion's keys at its pace and keeps their ledger: each key
// is noted before it goes out, so that its echo through the key tap is
// told from the user's keys. A run of keys the hold would not outlast goes
// at once (erasing keys still at the usual pace, kept by the display), or
// after the hold has ended; the rest of a run is reckoned anew before each
// of its keys.
//
// The run's thread, but for the paste chord: it goes out in the same turn
// of the main thread as the run's last look at what was typed, while the
// run's thread waits for that turn. The ledger is locked: its echoes are
// taken on the main thread.
class InsertionKeys
{
public:
    enum class Pace { usual, atOnce };

    // A run of keys sent at once is reckoned to take at most this, or the
    // display's slowest answer to this insertion's keys where that is more.
    static constexpr std::chrono::milliseconds runAtOnce {100};
    std::chrono::milliseconds runAtOnceTakes() const;

    // `keys` may be none: the run then stops before it sends any.
    InsertionKeys(KeySynthesizer *keys, InsertionPacer &pacer, InsertionHold &hold);

    bool pressKey(SyntheticKey key);
    bool pressKeys(SyntheticKey key, qsizetype count, Pace pace = Pace::usual);
    bool pressBackspaces(qsizetype count);
    bool sendPasteChord(const PasteChord &chord);

    OwnKeyLedger &ledger() { return m_ledger; }

private:
    // The pace of the rest of a run at the usual pace, `keysLeft` keys, by
    // the time the hold has left now; ends the hold where even a run at once
    // would not fit.
    Pace paceWithinTheHold(SyntheticKey key, qsizetype keysLeft);
    bool pressAtOnce(SyntheticKey key, qsizetype count);
    // Sends, and tells the hold the time the display took to answer, less
    // the `paced` time it spent keeping the keys apart.
    bool timeTheAnswer(const std::function<bool()> &send, std::chrono::milliseconds paced);

    KeySynthesizer *m_keys;
    InsertionPacer &m_pacer;
    InsertionHold &m_hold;
    OwnKeyLedger m_ledger;
};
