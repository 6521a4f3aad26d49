#pragma once

#include <QString>

#include <chrono>
#include <optional>

class AccessibilityService;
class Workspace;

// Moves the caret of the field typed into back over the text just before
// it, through the accessibility interface: one move to a known offset, where
// arrow keys can fall short (a browser spends a Left key on each soft line
// wrap without moving over a character). Only where the field reads exactly
// that text before its caret, or once around it, ending after it (a browser
// may leave its caret inside what it pasted): a field that does not yet show
// what was pasted, or shows it otherwise, is left to the arrow keys. Main
// thread.
namespace AccessibleCaretMove {

enum class Outcome {
    moved,
    // The field reads otherwise before its caret: it may not show the
    // paste yet.
    readsOtherwise,
    // The field is not known, cannot be read or refused the move.
    impossible,
    // The field read the text but did not answer the move in time: it may
    // still carry it out, and arrow keys after it would move the caret twice.
    unanswered,
};

struct Move
{
    Outcome outcome;
    // The offset the caret was sent to, where the field read the text.
    std::optional<int> to = {};
    // Where the field read its caret before the move.
    std::optional<int> from = {};
};

// The caret has moved only where the outcome says so. With `within`, the
// whole move (the focus look-up and three element calls) gives up once that
// much time has passed; without, each call gives up on its own. The field
// must read `shownBefore` right before the text too: a reading not yet up
// to date may show an earlier paste of the same text, with other text
// before it.
Move backOver(AccessibilityService &accessibility, const Workspace *workspace, const QString &shownBefore,
    const QString &textBeforeCaret, std::optional<std::chrono::milliseconds> within);

// Where the field typed into reads its caret, none where it does not tell
// within `within`. A browser answers the move at once and hands it to its
// page, which carries it out a moment later: keys sent before then land
// where the caret was.
std::optional<int> readCaret(
    AccessibilityService &accessibility, const Workspace *workspace, std::chrono::milliseconds within);

} // namespace AccessibleCaretMove
