#pragma once

#include <memory>

struct _XDisplay;

// A master keyboard of our own (XInput 2), "Verbatix keys", beside the
// user's. The connection it is made for sends its XTEST keys through it
// (it becomes that connection's client pointer's pair), so the user's
// keyboard can be frozen while ours types on: each master has its own
// focus and its own modifiers, and our Ctrl never combines with a key of the
// user's.
//
// A master left by a process that was killed is found by its name and
// reused; the master is removed with its owner.
class X11OwnKeyboard final
{
public:
    // None when the display offers no XInput 2.2 or refuses a new master.
    static std::unique_ptr<X11OwnKeyboard> create(_XDisplay *display);
    ~X11OwnKeyboard();
    X11OwnKeyboard(const X11OwnKeyboard &) = delete;
    X11OwnKeyboard &operator=(const X11OwnKeyboard &) = delete;

    // Freezes the user's keyboard: the server keeps its keys, in order,
    // until releaseUserKeyboard(), and then delivers them to its focus.
    // Meanwhile our keyboard has the focus the user's has, so that our keys
    // reach the window the user types into. False when another client holds
    // the user's keyboard; ours has the focus all the same.
    //
    // Our keyboard has a focus only while the user's is held: clients that
    // tell keyboards apart (GTK) take each master's focus change for their
    // window's, and the hold's own focus change restores theirs at its end.
    bool holdUserKeyboard();
    // Our keys go where the user's would: the focus may have moved (a
    // click) while the user's keyboard was held.
    void followUserFocus();
    void releaseUserKeyboard();

private:
    bool grabUserKeyboard();

    X11OwnKeyboard(_XDisplay *display, int keyboard, int pointer, int userKeyboard, int userPointer);

    _XDisplay *m_display;
    int m_keyboard;
    int m_pointer;
    int m_userKeyboard;
    int m_userPointer;
};
