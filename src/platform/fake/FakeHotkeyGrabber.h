#pragma once

#include "platform/HotkeyGrabber.h"

#include <QSet>

// A desktop whose shortcuts the test presses. Combinations can be marked as
// held by another program; the grabs in force are readable.
class FakeHotkeyGrabber final : public HotkeyGrabber
{
    Q_OBJECT

public:
    explicit FakeHotkeyGrabber(QObject *parent = nullptr);

    // A press as the desktop would report it (delivered only when claimed).
    void press(quint16 keyCode, KeyModifiers modifiers, quint64 serverTime = 0)
    {
        reportPress(HotkeyCombination::of(keyCode, modifiers), serverTime);
    }

    // Combinations another program holds: grabbing them fails.
    QSet<HotkeyCombination> heldElsewhere;
    const QSet<HotkeyCombination> &grabbed() const { return m_grabbed; }
    int grabCount = 0;

protected:
    std::optional<HotkeyGrabFailure> grab(HotkeyCombination combination) override;
    void ungrab(HotkeyCombination combination) override { m_grabbed.remove(combination); }

private:
    QSet<HotkeyCombination> m_grabbed;
};
