#pragma once

#include "platform/KeySynthesizer.h"

#include <memory>

// Synthetic keys through the XTEST extension, on a connection of the
// synthesizer's own, so that they can be sent from the insertion thread. Keys
// are looked up by keysym in the display's current keymap. Each key is
// processed by the server before send() returns, so that a later round trip
// of another connection sees it.
//
// A chord goes out in one write: the server takes the four events of one
// request buffer one after the other, so a key the user presses lands before
// or after the chord, never inside it (holding the modifier for a moment,
// as some platforms' event posting needs, would open exactly that window).
class X11KeySynthesizer final : public KeySynthesizer
{
public:
    // None without a display, or when it lacks the XTEST extension.
    static std::unique_ptr<X11KeySynthesizer> create();
    ~X11KeySynthesizer() override;

    bool prepare(const QList<SyntheticKey> &keys) override;
    void releaseHeldModifiers() override;
    bool send(SyntheticKey key, bool down) override;
    bool sendChord(SyntheticKey modifier, SyntheticKey key) override;
    bool sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart) override;
    bool hasKeyboardFocus(quint64 window) override;
    bool isWithin(quint64 focus, quint64 window) override;
    void waitUntilKeysAreUp(std::chrono::milliseconds limit) override;

private:
    struct Private;
    explicit X11KeySynthesizer(std::unique_ptr<Private> d);

    std::unique_ptr<Private> d;
};
