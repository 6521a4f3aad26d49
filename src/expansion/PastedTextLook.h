#pragma once

#include <QString>

#include <optional>

class AccessibilityService;
class Workspace;

// Whether the field typed into shows a pasted text yet, read through the
// accessibility interface. A browser inserts a paste a moment after it has
// read the clipboard, and drops it when the clipboard's owner changes in
// between: the field showing the text is the one sign that the paste is in.
// Main thread; each look is the focus look-up and two element calls (three
// where the field seems unchanged), each of which gives up on its own.
namespace PastedTextLook {

enum class Shows {
    text,
    // The field shows what it showed before the paste key, or that followed
    // by no more than the keys the user typed since: while it does, the
    // paste is not in, and at the show limit it was dropped.
    notYet,
    // The field does not show the text, and nothing tells whether the paste
    // changed it: no reading from before the paste key, or a change that
    // keys the user typed meanwhile may be part of. It may be inserting the
    // paste still, and is waited for as one that does not answer is, but it
    // is never taken to have dropped it.
    notFound,
    // The field changed since the paste key, with no key of the user's
    // landed there, but does not show the text as looked for (a rich
    // field's paragraphs and list marks, an embedded object): the paste is
    // in as far as the field can tell.
    changed,
    // The field changed since the paste key, shows neither the text nor
    // only keys the user typed meanwhile, and holds no embedded object that
    // could hide it, while the paste is plain text, which a field shows as
    // it is: something else changed the field (a key the user typed before
    // the hold reaching it after the reading before the paste key, our
    // Backspaces not yet; the application rendering anew what it held).
    // Whether the paste is in cannot be told: it is waited for as in a field
    // that answers, never taken to be in, and one never shown is not known
    // to be in.
    changedOtherwise,
    // No field is known: the application takes no part in accessibility (a
    // terminal, an X client of an older toolkit), and such programs insert
    // a paste as they receive it.
    noField,
    // The field does not answer, or has no text to read, or reads as an
    // embedded object that stands for all its text: nothing it shows tells
    // whether the paste is in.
    unreadable,
    // The field answered a look before and does not answer now: it is busy
    // (GTK 4 leaves calls unanswered for hundreds of ms while it inserts a
    // paste), not one that cannot be read. Also while the focus of a window
    // just come forward is still looked for (GTK 4 publishes a new window's
    // elements late): no field is known yet, which is not none.
    busy,
};

// The identity of the field a look last found answering; main thread.
using AnsweringField = std::optional<quint64>;

// A paste as looked for: its last line; what the field showed before its
// caret as the paste key went, where read; how many characters the user
// had typed (SelectionRestore::charactersTyped()) when the keys were held,
// as those typed since may follow it; how many code points the paste holds
// before its last line; and whether it is plain text, which a field shows
// as it is (rich content may show as other text, or as none).
struct Sought
{
    QString text;
    std::optional<QString> before;
    qsizetype typedBeforeTheHold = 0;
    qsizetype pastedBeforeTheText = 0;
    bool isPlainText = false;
};

// Looks for `sought.text` among the characters just before the caret; up to
// `typedAfter` characters the user typed after the paste may follow it.
// A non-breaking space counts as a space: a rich field shows a trailing
// space as one. `sought.before` is what the field showed before its caret
// as the paste key went, where known: while the field still shows that
// there (or that less the last characters our Backspaces deleted, read
// before they landed), the text is one it held already (a space after a
// word, the same snippet expanded before), no sign of the paste; one copy
// of the text more than it held is.
// `keysLanded` is how many characters the user has typed since the keys were
// held, where they may have reached the field (the hold let them go); none
// while none can have. Those keys may be all that changed, the paste still
// to land after them, but never an embedded object.
// `answering` is kept up to date: a field that answers becomes it.
Shows look(AccessibilityService &accessibility, const Workspace *workspace, const Sought &sought, qsizetype typedAfter,
    std::optional<qsizetype> keysLanded, AnsweringField &answering);

// Up to `span` characters just before the caret; none where no field is
// known or it does not tell. Keeps `answering` up to date, as look() does.
std::optional<QString> textBeforeCaret(
    AccessibilityService &accessibility, const Workspace *workspace, int span, AnsweringField &answering);

} // namespace PastedTextLook
