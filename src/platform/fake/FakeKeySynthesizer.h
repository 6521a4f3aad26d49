#pragma once

#include "platform/KeySynthesizer.h"
#include "platform/fake/FakeEventLog.h"

#include <QSet>

#include <functional>

// Records every key it is asked to type in the event log: a key pressed and
// released as its name ("BS"), with the modifiers held by the fake prefixed
// ("^V" for Control, "⇧Ins" for Shift), modifiers themselves not at all.
class FakeKeySynthesizer final : public KeySynthesizer
{
public:
    explicit FakeKeySynthesizer(FakeEventLog &log);

    bool prepare(const QList<SyntheticKey> &keys) override;
    void releaseHeldModifiers() override;
    bool send(SyntheticKey key, bool down) override;

    // Keys the layout lacks: preparing them fails.
    QSet<SyntheticKey> missingKeys;
    // Keys whose sending fails.
    QSet<SyntheticKey> failingKeys;
    int modifierReleaseCount = 0;
    // Called after each key's press, with the key: the test's user types.
    std::function<void(SyntheticKey)> onKeyDown;

private:
    FakeEventLog &m_log;
    QSet<SyntheticKey> m_prepared;
    QSet<SyntheticKey> m_heldModifiers;
};
