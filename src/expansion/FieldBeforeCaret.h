#pragma once

#include "platform/AccessibleElement.h"

#include <QString>

#include <optional>

class AccessibilityService;
class Workspace;

// The field typed into, its caret and the code points just before it, read
// through the accessibility interface: the focus look-up and two element
// calls, each of which gives up on its own (and within any budget the
// caller set on the provider). Main thread.
namespace FieldBeforeCaret {

struct Reading
{
    // None where no field is known: the application takes no part in
    // accessibility, or its focus cannot be told.
    std::optional<AccessibleElement> element;
    // No field is known for now: the application's window just came forward
    // and its focus may still be announced or is being looked for.
    bool isFocusBeingSearched = false;
    // None where the field did not tell.
    std::optional<int> caret;
    // Up to `span` code points before the caret, fewer where the caret
    // stands nearer the field's start; none where the field did not tell.
    std::optional<QString> text;
};

Reading read(AccessibilityService &accessibility, const Workspace *workspace, int span);
// The field and its caret only: the focus look-up and one element call.
Reading readCaret(AccessibilityService &accessibility, const Workspace *workspace);
// Whether the reading's caret stands at an embedded object: a browser's rich
// field tells a caret inside a paragraph or a list as standing at the one
// character that holds it, so that the text before it is the text before
// that object. None where the field did not tell. One element call.
std::optional<bool> standsAtAnEmbeddedObject(AccessibilityService &accessibility, const Reading &reading);

} // namespace FieldBeforeCaret
