#pragma once

#include <chrono>

// Holds back what the user types on the keyboard while the program types
// into the focused window: the user's keys wait, in order, and reach that
// window once the hold ends, after the program's own keys. A key held down
// when the hold starts, or pressed during it, reaches the window as exactly
// one press and one release, however long the hold lasts.
//
// The hold ends at release() or when its ceiling passes, whichever comes
// first; the ceiling is kept by the hold itself, whatever the caller's
// threads are doing. Keys other programs synthesize are never held.
//
// Callable from any thread.
class UserKeyboardHold
{
public:
    enum class Taken {
        held,
        // Another program holds one of the user's keyboard devices itself
        // (a device grab): the user's keys go to it, and nothing of ours
        // should. No focus event tells of such a grab; a grab of the
        // keyboard's focus (a prompt, a menu) is the workspace's to tell
        // (Workspace::isKeyboardGrabbed()), and the hold does not see it.
        deviceGrabbedElsewhere,
        // The display cannot hold the user's keys apart from ours: they
        // reach the window as they are typed.
        unavailable,
    };

    virtual ~UserKeyboardHold();

    // A hold already taken is kept, with the new ceiling.
    virtual Taken take(std::chrono::milliseconds ceiling) = 0;
    // Types what was held into the focused window and ends the hold; returns
    // once those keys have reached the display server. Nothing when no hold
    // is taken.
    virtual void release() = 0;
};
