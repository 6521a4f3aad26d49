#include "platform/fake/FakeKeySynthesizer.h"

#include <utility>

namespace {

bool isModifier(SyntheticKey key)
{
    return key == SyntheticKey::control || key == SyntheticKey::shift;
}

} // namespace

FakeKeySynthesizer::FakeKeySynthesizer(FakeEventLog &log)
    : m_log(log)
{ }

bool FakeKeySynthesizer::prepare(const QList<SyntheticKey> &keys)
{
    m_prepared.clear();
    for (const SyntheticKey key : keys) {
        if (missingKeys.contains(key)) {
            m_prepared.clear();
            return false;
        }
        m_prepared.insert(key);
    }
    return true;
}

void FakeKeySynthesizer::releaseHeldModifiers()
{
    ++modifierReleaseCount;
}

bool FakeKeySynthesizer::send(SyntheticKey key, bool down)
{
    const bool sent = sendUnanswered(key, down);
    answer();
    return sent;
}

bool FakeKeySynthesizer::sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart)
{
    batches.append({key, count, apart});
    bool sent = true;
    for (qsizetype index = 0; index < count; ++index) {
        sent = sendUnanswered(key, true) && sent;
        sent = sendUnanswered(key, false) && sent;
    }
    answer();
    return sent;
}

void FakeKeySynthesizer::answer()
{
    if (onAnswer)
        onAnswer();
}

bool FakeKeySynthesizer::sendUnanswered(SyntheticKey key, bool down)
{
    if (!m_prepared.contains(key) || failingKeys.contains(key))
        return false;
    if (isModifier(key)) {
        if (down)
            m_heldModifiers.insert(key);
        else
            m_heldModifiers.remove(key);
        return true;
    }
    if (!down)
        m_keysDown.remove(key);
    if (down) {
        m_keysDown.insert(key);
        QString entry = syntheticKeyName(key);
        if (m_heldModifiers.contains(SyntheticKey::shift))
            entry.prepend(QStringLiteral("⇧"));
        if (m_heldModifiers.contains(SyntheticKey::control))
            entry.prepend(QLatin1Char('^'));
        m_log.append(entry);
        if (onKeyDown)
            onKeyDown(key);
    }
    return true;
}

bool FakeKeySynthesizer::sendChord(SyntheticKey modifier, SyntheticKey key)
{
    if (!isModifier(modifier) || isModifier(key))
        return false;
    ++chordCount;
    if (!std::exchange(m_waited, false))
        ++unwaitedChords;
    bool sent = sendUnanswered(modifier, true) && sendUnanswered(key, true);
    sent = sendUnanswered(key, false) && sent;
    sent = sendUnanswered(modifier, false) && sent;
    answer();
    return sent;
}

bool FakeKeySynthesizer::hasKeyboardFocus(quint64 window)
{
    return !focusedWindow || *focusedWindow == window;
}

bool FakeKeySynthesizer::isWithin(quint64 focus, quint64 window)
{
    return focus == window;
}

void FakeKeySynthesizer::waitUntilKeysAreUp(std::chrono::milliseconds)
{
    m_waited = true;
}
