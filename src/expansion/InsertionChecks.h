#pragma once

#include "expansion/CopyReason.h"

#include <QString>

#include <optional>

class InsertionHold;
struct InsertionRunContext;

// Why an insertion types nothing: for the notice, and in words for the log.
struct InsertionRefusal
{
    CopyReason reason;
    QString why;
};

// What one insertion checks before its first key, and before each later
// piece: that its keys still reach the window the abbreviation was typed in,
// and that it can account for every key typed since. Each answer is none
// when the insertion may go on, else why not.
//
// Main thread only, through the gate: each looks at the desktop as it is
// now.
class InsertionChecks
{
public:
    // `decision` is the typed abbreviation's; none for a chosen snippet,
    // which goes into `chosenFor` where it names a window.
    InsertionChecks(const InsertionRunContext &context, const InsertionHold &hold, std::optional<int> decision,
        quint64 chosenFor = 0);

    // The window the abbreviation was typed in (keys go out only while it
    // has the focus), else the frontmost one; 0 when none is known.
    quint64 pasteTarget() const;
    // None while our keys reach the window the abbreviation was typed in.
    std::optional<InsertionRefusal> whyKeysWouldGoElsewhere() const;
    // None unless, since the abbreviation, the keyboard went to another
    // window and came back, or the user clicked. Once what was typed has
    // been looked at.
    std::optional<InsertionRefusal> whyTheKeyboardOrCaretMayHaveMovedMeanwhile() const;
    // None unless a Return of the user's has already sent the terminal's
    // line.
    std::optional<InsertionRefusal> whyTheLineHasGone() const;
    // None unless a key typed since the abbreviation did more than add
    // text, or keys typed into its window while a fill-in panel waited may
    // have moved the caret.
    std::optional<InsertionRefusal> whyKeysCannotBeAccountedFor() const;
    // None unless the insertion before, in `pasteTarget`, ended with its
    // paste never taken, or dropped, after this abbreviation was typed.
    std::optional<InsertionRefusal> whyTheEarlierPasteLeavesKeysUnaccounted(quint64 pasteTarget) const;

private:
    // The window the abbreviation was typed in, or the pick was made for; 0
    // where none is known.
    quint64 typedInWindow() const;

    const InsertionRunContext &m_context;
    const InsertionHold &m_hold;
    std::optional<int> m_decision;
    quint64 m_chosenFor;
};
