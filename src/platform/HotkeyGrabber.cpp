#include "platform/HotkeyGrabber.h"

HotkeyGrabber::HotkeyGrabber(QObject *parent)
    : QObject(parent)
{ }

HotkeyGrabber::~HotkeyGrabber() = default;

std::optional<HotkeyGrabFailure> HotkeyGrabber::claim(HotkeyCombination combination)
{
    combination = HotkeyCombination::of(combination.keyCode, combination.modifiers);
    int &count = m_claims[combination];
    if (count == 0) {
        if (const std::optional<HotkeyGrabFailure> failure = grab(combination)) {
            m_claims.remove(combination);
            return failure;
        }
    }
    ++count;
    return std::nullopt;
}

void HotkeyGrabber::release(HotkeyCombination combination)
{
    combination = HotkeyCombination::of(combination.keyCode, combination.modifiers);
    const auto claims = m_claims.find(combination);
    if (claims == m_claims.end())
        return;
    if (--*claims > 0)
        return;
    m_claims.erase(claims);
    ungrab(combination);
}

void HotkeyGrabber::reportPress(HotkeyCombination combination, quint64 serverTime)
{
    combination = HotkeyCombination::of(combination.keyCode, combination.modifiers);
    if (m_claims.contains(combination))
        emit pressed(combination.keyCode, combination.modifiers, serverTime);
}
