#pragma once

#include "TypingMatrix.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>

// The rows of the typing matrix that meet the hold of the user's keyboards
// where it is hardest: a slow snippet, a clipboard owner that never answers,
// a modifier held across the hold's end, a stalled main thread, and a chord
// pressed right after an expansion. Each types on the display's own keyboard
// into the typing target's line edit, with the user's keyboards really held.
// Shared by the test and the benchmark (bench/TypingMatrixBench.cpp).
namespace TypingMatrix {

enum class HoldRow {
    // ";slow abc then more": a script that works 1.5 s.
    slowScript,
    // ";sig abc" while the clipboard's owner is stopped and never answers.
    stoppedClipboardOwner,
    // ";sig" with Control pressed during the insertion and let go after it,
    // " abc", then a Quick Search pick and an ExpandSnippet call.
    modifierAcrossTheEnd,
    // ";sig" and then " abc" while the main thread is stalled for 6 s right
    // after the keyboards were held.
    stalledMainThread,
};

// Who a chord pressed right after an expansion belongs to.
enum class ChordOwner {
    // Super+Shift+T, our Quick Search shortcut.
    quickSearch,
    // Super+Shift+Y, grabbed by another client.
    otherProgram,
    // Shift+Z, typed into the application.
    application,
};

QString nameOf(HoldRow row);
QString nameOf(ChordOwner owner);

struct HoldRowOutcome
{
    std::string name;
    QString expected;
    QString got;
    // From the last key typed on to the application first showing it.
    qint64 reachedAfterMs = -1;
    bool reachedInTime = false;
    // The keys still down on any keyboard afterwards; empty when none.
    QString keysDown;

    bool isGood() const { return got == expected && reachedInTime && keysDown.isEmpty(); }
};

struct ChordOutcome
{
    std::string name;
    // Whether the expansion happened, typed or copied.
    bool used = false;
    // Whether the chord's owner got it.
    bool reached = false;
    // The expansion was copied, not typed: the shortcut's grab held the
    // keyboard when the insertion began.
    bool copied = false;
    QString expected;
    QString got;
    // The user's clipboard back after a typed expansion, the expansion on
    // it after a copied one.
    bool clipboardRight = false;
    // Keys that reached the other program's grab besides its shortcut.
    int strayKeys = 0;
    QString keysDown;
    // The keyboard's focus back in the typing target's window, as the
    // window manager and the application's services see it, for the next
    // case to type into.
    bool settled = false;

    bool isGood() const
    {
        return used && reached && got == expected && clipboardRight && strayKeys == 0 && keysDown.isEmpty() && settled;
    }
};

// ";sig" typed at a person's pace, then " abc" from a moment after the
// snippet first shows: how long the keys typed on take to reach the
// application once the snippet is there.
struct TypedAfterOutcome
{
    QString expected;
    QString got;
    // From the space's press to the application first showing it.
    qint64 reachedAfterMs = -1;

    bool isGood() const { return got == expected && reachedAfterMs >= 0; }
};

class KeyboardHoldRows
{
public:
    // The keys typed on reach the application within this, whatever holds
    // the keyboard.
    static constexpr std::chrono::milliseconds promisedReach {3000};

    KeyboardHoldRows();
    ~KeyboardHoldRows();
    KeyboardHoldRows(const KeyboardHoldRows &) = delete;
    KeyboardHoldRows &operator=(const KeyboardHoldRows &) = delete;

    // Why the rows cannot run, as the rig's: a skip reason or a failure.
    const QString &skipReason() const;
    const QString &failure() const;
    HoldRowOutcome run(HoldRow row);
    // " dlmx " (a delimiter snippet) and the owner's chord `after` the
    // delimiter went down.
    ChordOutcome runChord(ChordOwner owner, std::chrono::milliseconds after);
    // The space of " abc" goes down `after` the application first showed
    // the snippet (or as soon as the rig has seen it show, if later).
    TypedAfterOutcome runTypedAfterTheSnippet(std::chrono::milliseconds after);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace TypingMatrix
