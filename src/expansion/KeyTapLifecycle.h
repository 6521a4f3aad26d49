#pragma once

#include "platform/KeyEventTap.h"

#include <memory>

// Keeps one installed key event tap for its owner (the keyboard monitor, the
// shortcut monitors each own one). The tap carries its own connection to the
// display and the notifier that feeds it into the main event loop, so the one
// field stands for the tap, its event source and the loop it was added to.
// Used on the main thread only.
class KeyTapLifecycle final
{
public:
    KeyTapLifecycle() = default;
    KeyTapLifecycle(const KeyTapLifecycle &) = delete;
    KeyTapLifecycle &operator=(const KeyTapLifecycle &) = delete;

    // The installed tap, or null while none is installed.
    KeyEventTap *eventTap() const { return m_eventTap.get(); }

    void adopt(std::unique_ptr<KeyEventTap> tap) { m_eventTap = std::move(tap); }

    // Disables the adopted tap and releases it, which closes its connection to
    // the display. Safe with no tap.
    void teardown();

private:
    std::unique_ptr<KeyEventTap> m_eventTap;
};
