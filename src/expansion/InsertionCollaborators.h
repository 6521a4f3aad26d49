#pragma once

#include "platform/PointerClickMonitor.h"

class AccessibilityService;
class KeyboardMonitor;
class KeySynthesizer;
class Pasteboard;
class UserKeyboardHold;
class Workspace;

// What insertions type, paste and look through: given to the inserter, lent
// to each of its runs.
struct InsertionCollaborators
{
    Pasteboard &pasteboard;
    // None when keys cannot be synthesised: every insertion then fails
    // before it writes anything.
    KeySynthesizer *keys = nullptr;
    // Tells terminal emulators apart; none counts as no terminal.
    Workspace *workspace = nullptr;
    // Moves the caret over long distances; none means Left-arrow keys.
    AccessibilityService *accessibility = nullptr;
    // Reports what the user types during an insertion; none ignores it.
    KeyboardMonitor *monitor = nullptr;
    // Holds the user's keys back while an insertion types; none lets
    // them reach the application as they are typed (and repaired).
    UserKeyboardHold *keyboardHold = nullptr;
    // Reports clicks outside our windows while a snippet is worked out;
    // none ignores them.
    PointerClickMonitorFactory pointerClicks = {};
};
