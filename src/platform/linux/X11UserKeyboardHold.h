#pragma once

#include "platform/UserKeyboardHold.h"

#include <functional>
#include <memory>

// The user's keyboards (the slave keyboards of the core keyboard, XTEST's
// aside) grabbed through XInput 2: a grabbed slave leaves its master while
// grabbed, so its keys reach the hold's connection instead of any window,
// and the master's focus never changes: no application sees a focus event
// (Chromium, for one, takes any focus-out of any master keyboard for its
// window losing the keyboard). The end of the hold types the keys held
// meanwhile through XTEST, in order, and ends the grabs; a key whose press
// it typed is let go on the XTEST keyboard as soon as the user lets it go,
// so that no key of ours stays down.
//
// The hold has a connection and a thread of its own, on which its ceiling
// passes. The grabs belong to that connection, so they end with the
// process, however it ends.
class X11UserKeyboardHold final : public UserKeyboardHold
{
public:
    // None without a display or without XTEST.
    static std::unique_ptr<X11UserKeyboardHold> create();
    ~X11UserKeyboardHold() override;
    X11UserKeyboardHold(const X11UserKeyboardHold &) = delete;
    X11UserKeyboardHold &operator=(const X11UserKeyboardHold &) = delete;

    Taken take(std::chrono::milliseconds ceiling) override;
    void release() override;

    // Runs on the hold's thread as a hold ends: after it has read which keys
    // are down on the user's keyboards and looked for held keys once more,
    // just before it types the keys it held. A key typed then is the hold's
    // too. Set before the first take().
    void setBeforeTypingHeldKeysForTests(std::function<void()> hook);

private:
    struct Private;
    explicit X11UserKeyboardHold(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
