#pragma once

#include "platform/KeySynthesizer.h"
#include "platform/fake/FakeEventLog.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

// Records every key it is asked to type in the event log: a key pressed and
// released as its name ("BS"), with the modifiers held by the fake prefixed
// ("^V" for Control, "⇧Ins" for Shift), modifiers themselves not at all. A
// chord is written the same way; it is one batch, so the pacer records no
// pause inside it.
class FakeKeySynthesizer final : public KeySynthesizer
{
public:
    explicit FakeKeySynthesizer(FakeEventLog &log);

    bool prepare(const QList<SyntheticKey> &keys) override;
    void releaseHeldModifiers() override;
    bool send(SyntheticKey key, bool down) override;
    bool sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart) override;
    bool sendChord(SyntheticKey modifier, SyntheticKey key) override;
    bool hasKeyboardFocus(quint64 window) override;
    bool isWithin(quint64 focus, quint64 window) override;
    void waitUntilKeysAreUp(std::chrono::milliseconds limit) override;

    // Keys the layout lacks: preparing them fails.
    QSet<SyntheticKey> missingKeys;
    // Keys whose sending fails.
    QSet<SyntheticKey> failingKeys;
    int modifierReleaseCount = 0;
    // Each run of presses sent as one batch, and how far apart the display
    // takes them.
    struct Batch
    {
        SyntheticKey key;
        qsizetype count;
        std::chrono::milliseconds apart;
    };
    QList<Batch> batches;
    int chordCount = 0;
    // Chords sent without a wait for the keys to be up just before.
    int unwaitedChords = 0;
    // The window the keys reach; none stands for every window.
    std::optional<quint64> focusedWindow;
    // Called after each key's press, with the key: the test's user types.
    std::function<void(SyntheticKey)> onKeyDown;
    // Called once for what goes to the display together, as the display
    // answers it: a key's press or release, a chord, a run of presses sent
    // at once. The test's display may take its time.
    std::function<void()> onAnswer;
    // Whether a key other than a modifier has been pressed and not yet
    // released.
    bool isAKeyDown() const { return !m_keysDown.isEmpty(); }

private:
    bool sendUnanswered(SyntheticKey key, bool down);
    void answer();

    FakeEventLog &m_log;
    QSet<SyntheticKey> m_prepared;
    QSet<SyntheticKey> m_heldModifiers;
    QSet<SyntheticKey> m_keysDown;
    bool m_waited = false;
};
