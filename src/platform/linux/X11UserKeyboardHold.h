#pragma once

#include <functional>
#include <memory>

struct _XDisplay;
union _XEvent;

// Holds back what the user types on the keyboard while our own keys go on
// reaching the focused window. The user's keyboards (the slave keyboards of
// the core keyboard, XTEST's aside) are grabbed through XInput 2: a grabbed
// slave leaves its master while grabbed, so its keys reach this connection
// instead of any window, and the master's focus never changes: no
// application sees a focus event (Chromium, for one, takes any focus-out of
// any master keyboard for its window losing the keyboard). Letting go types
// the keys held meanwhile through XTEST, in order, and ends the grabs.
//
// Keys other programs synthesize through XTEST are not held: they cannot be
// told apart from ours.
//
// Not thread-safe: the owner serialises every call with its other use of
// the connection.
class X11UserKeyboardHold final
{
public:
    // Holds nothing when the display offers no XInput 2.
    explicit X11UserKeyboardHold(_XDisplay *display);
    ~X11UserKeyboardHold();
    X11UserKeyboardHold(const X11UserKeyboardHold &) = delete;
    X11UserKeyboardHold &operator=(const X11UserKeyboardHold &) = delete;

    // False when no keyboard of the user's could be grabbed (none is
    // attached, another client holds them, or there is no XInput 2): their keys then reach the
    // window as typed. Holding already counts as held.
    bool hold();
    bool isHolding() const;
    // Takes the events queued on the connection, after a round trip: the
    // held keys are kept for letGo(); every other event goes to `other`.
    void collect(const std::function<void(_XEvent &)> &other);
    // Types what was held back, ends the hold, and types what arrived
    // before its end; the other events go to `other`.
    void letGo(const std::function<void(_XEvent &)> &other);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
