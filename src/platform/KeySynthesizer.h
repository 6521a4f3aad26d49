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
// Callable from any thread: the back end serialises the calls.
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
    virtual bool sendChord(SyntheticKey modifier, SyntheticKey key) = 0;
    // Types a prepared key `count` times, each press followed by its
    // release, as one batch: they reach the display before anything sent
    // after the call returns. Each press after the first is taken `apart`
    // after the one before, a pace the display keeps itself, with no round
    // trip between the keys. False when one could not be sent.
    virtual bool sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart);
    // Whether keys sent now reach the window (or one inside it): the display
    // server's keyboard focus, which a toolkit or the window manager may
    // report as moved a moment before the server has moved it. Main thread.
    virtual bool hasKeyboardFocus(quint64 window) = 0;
    // Whether a window the keyboard focus went to is the window or one
    // inside it. Main thread.
    virtual bool isWithin(quint64 focus, quint64 window) = 0;
    // Returns once no key other than a modifier is down, or after the limit:
    // a key the user is pressing is let go before a chord goes out.
    virtual void waitUntilKeysAreUp(std::chrono::milliseconds limit) = 0;
};

// Creates the synthesizer the application types with; null when keys cannot
// be synthesised here.
using KeySynthesizerFactory = std::function<std::unique_ptr<KeySynthesizer>()>;

// The key's name as logs and test records write it ("BS", "Tab", "V").
QString syntheticKeyName(SyntheticKey key);
