#pragma once

#include <QString>

#include <chrono>

class AccessibilityService;
class Workspace;

// Moves the caret of the field typed into back over the text just before
// it, through the accessibility interface: one move to a known offset, where
// arrow keys can fall short (a browser spends a Left key on each soft line
// wrap without moving over a character). Only where the field reads exactly
// that text before its caret: a field that does not yet show what was
// pasted, or shows it otherwise, is left to the arrow keys. Main thread.
namespace AccessibleCaretMove {

// The longest the move takes: the focus look-up and three element calls,
// each of which gives up on its own.
constexpr std::chrono::milliseconds longest {350};

enum class Outcome {
    moved,
    // The field reads otherwise before its caret: it may not show the
    // paste yet.
    readsOtherwise,
    // The field is not known, cannot be read or refused the move.
    impossible,
};

// The caret has moved only where the outcome says so.
Outcome backOver(AccessibilityService &accessibility, const Workspace *workspace, const QString &textBeforeCaret);

} // namespace AccessibleCaretMove
