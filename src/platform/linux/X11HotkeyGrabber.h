#pragma once

#include "platform/HotkeyGrabber.h"

#include <memory>

// Global shortcuts as key grabs on the root window of the X display, on a
// connection of the grabber's own. Each combination is grabbed with every mix
// of Caps Lock, Num Lock and Scroll Lock, so that a lock left on never lets a
// shortcut through. Keys are found by their position (XKB key names), and
// the grabs move with the keys when the keyboard mapping changes.
class X11HotkeyGrabber final : public HotkeyGrabber
{
    Q_OBJECT

public:
    // None without a display.
    static std::unique_ptr<X11HotkeyGrabber> create();
    ~X11HotkeyGrabber() override;

protected:
    std::optional<HotkeyGrabFailure> grab(HotkeyCombination combination) override;
    void ungrab(HotkeyCombination combination) override;

private:
    struct Private;
    explicit X11HotkeyGrabber(std::unique_ptr<Private> d);

    void readEvents();
    // Handles the events that came, queued or still on the socket; says
    // whether the keyboard mapping changed.
    bool takeEvents();
    // Reads the key positions and modifier masks anew and moves the grabs
    // whose keys moved.
    void renewKeyboardMapping();

    std::unique_ptr<Private> d;
};
