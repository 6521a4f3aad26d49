#include "platform/fake/FakeHotkeyGrabber.h"

FakeHotkeyGrabber::FakeHotkeyGrabber(QObject *parent)
    : HotkeyGrabber(parent)
{ }

std::optional<HotkeyGrabFailure> FakeHotkeyGrabber::grab(HotkeyCombination combination)
{
    if (heldElsewhere.contains(combination))
        return HotkeyGrabFailure::TakenByAnotherProgram;
    ++grabCount;
    m_grabbed.insert(combination);
    return std::nullopt;
}
