#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The keys the program types into other applications.
enum class SyntheticKey {
    backspace,
    tab,
    returnKey,
    escape,
    space,
    up,
    down,
    left,
    right,
    forwardDelete,
    // The parts of the paste chords.
    control,
    shift,
    v,
    insert,
};

inline size_t qHash(SyntheticKey key, size_t seed = 0)
{
    return ::qHash(int(key), seed);
}

// Synthetic key events, delivered to whatever window has the keyboard focus as
// if typed on the keyboard. Keys are named, not coded: each back end finds them
// in the live keyboard layout.
//
// Not bound to a thread, but used by one thread at a time.
class KeySynthesizer
{
public:
    virtual ~KeySynthesizer();

    // Finds every key in the live layout; false when one of them has no key
    // there, and then none of them may be sent.
    virtual bool prepare(const QList<SyntheticKey> &keys) = 0;
    // Releases every modifier key that is held down, so that the keys sent
    // next type plainly; they are not pressed again afterwards.
    virtual void releaseHeldModifiers() = 0;
    // Presses or releases one prepared key; false when it could not be sent.
    virtual bool send(SyntheticKey key, bool down) = 0;
    // Types a prepared key with a prepared modifier held as one batch:
    // modifier down, key down, key up, modifier up, with nothing between
    // them, so that no key of the user's falls inside and is combined with
    // the modifier. False when the chord could not be sent.
    //
    // With holdUserKeys, the same batch then holds back what the user types:
    // the keyboard's keys wait, in order, until releaseUserKeys(), so that an
    // application that acts on the chord later (a paste that fetches the
    // clipboard first) gets them after it. Nothing may be sent meanwhile.
    virtual bool sendChord(SyntheticKey modifier, SyntheticKey key, bool holdUserKeys = false) = 0;
    // Lets the keys held back by the chord go on to the focused window; does
    // nothing when none are held that way.
    virtual void releaseUserKeys() = 0;
    // Holds back what the user types on the keyboard from now on, in order,
    // until letUserKeysGo() types it into the focused window, while this
    // synthesizer's own keys still reach that window. Unlike everything else
    // here, callable from any thread. False when the user's keys cannot be
    // held apart from ours: they then reach the window as they are typed.
    // Keys other programs synthesize are never held.
    virtual bool holdUserKeys() = 0;
    virtual void letUserKeysGo() = 0;
    // Whether keys sent now reach the window (or one inside it): the display
    // server's keyboard focus, which a toolkit or the window manager may
    // report as moved a moment before the server has moved it. Main thread.
    virtual bool hasKeyboardFocus(quint64 window) = 0;
    // Returns once no key other than a modifier is down, or after the limit:
    // a key the user is pressing is let go before a chord goes out.
    virtual void waitUntilKeysAreUp(std::chrono::milliseconds limit) = 0;
};

// Creates the synthesizer the application types with; null when keys cannot
// be synthesised here.
using KeySynthesizerFactory = std::function<std::unique_ptr<KeySynthesizer>()>;

// The key's name as logs and test records write it ("BS", "Tab", "V").
QString syntheticKeyName(SyntheticKey key);
