#pragma once

#include "platform/KeyEvent.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// A key combination of a global shortcut: a stored virtual key code and the
// four shortcut modifiers (Shift, Control, Option, Command; other bits are
// dropped). The back end maps them to the desktop's keys (Command → Super,
// Control → Ctrl, Option → Alt).
struct HotkeyCombination
{
    quint16 keyCode = VirtualKeyCode::none;
    KeyModifiers modifiers;

    static constexpr KeyModifiers shortcutModifiers
        = KeyModifier::Shift | KeyModifier::Control | KeyModifier::Option | KeyModifier::Command;

    static HotkeyCombination of(quint16 keyCode, KeyModifiers modifiers)
    {
        return {keyCode, modifiers & shortcutModifiers};
    }

    friend bool operator==(const HotkeyCombination &, const HotkeyCombination &) = default;
};

inline size_t qHash(const HotkeyCombination &combination, size_t seed = 0)
{
    return qHashMulti(seed, combination.keyCode, combination.modifiers.toInt());
}

// Why the desktop refused a combination.
enum class HotkeyGrabFailure {
    // Another program holds the combination (or one of its lock variants).
    TakenByAnotherProgram,
    // The keyboard has no key at that position.
    NoSuchKey,
    // The desktop cannot be reached.
    Unavailable,
};

// Global shortcuts: combinations this program takes for itself, anywhere on
// the desktop. While a combination is claimed, its presses reach no other
// application and come out as pressed(), on the main thread, whatever locks
// (Caps Lock, Num Lock, Scroll Lock) are on. Nothing else is seen: this is no
// keyboard tap.
//
// One grabber serves every shortcut owner. Claims are counted: a combination
// claimed twice is taken from the desktop once and given back with its last
// release, so owners that share a combination never undo each other.
//
// The base class does the counting; a back end overrides the two hooks and
// reports presses through reportPress().
class HotkeyGrabber : public QObject
{
    Q_OBJECT

public:
    ~HotkeyGrabber() override;

    // Takes the combination, or counts one more claim on it. On failure
    // nothing is claimed and the desktop keeps no part of the combination.
    std::optional<HotkeyGrabFailure> claim(HotkeyCombination combination);
    // Gives back one claim; the last one releases the combination. A
    // combination that is not claimed is ignored.
    void release(HotkeyCombination combination);
    int claimCount(HotkeyCombination combination) const { return m_claims.value(combination); }

signals:
    // A claimed combination was pressed. `serverTime` is the desktop's time
    // of the press, for requests (such as activating a window) that the
    // window manager grants only to a recent user action.
    void pressed(quint16 keyCode, KeyModifiers modifiers, quint64 serverTime);

protected:
    explicit HotkeyGrabber(QObject *parent = nullptr);

    virtual std::optional<HotkeyGrabFailure> grab(HotkeyCombination combination) = 0;
    virtual void ungrab(HotkeyCombination combination) = 0;

    // A press of a combination; ignored unless it is claimed.
    void reportPress(HotkeyCombination combination, quint64 serverTime);

private:
    QHash<HotkeyCombination, int> m_claims;
};
