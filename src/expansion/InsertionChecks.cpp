#include "expansion/InsertionChecks.h"

#include "expansion/InsertionHold.h"
#include "expansion/InsertionRunContext_p.h"
#include "expansion/TrailingKeyWatcher.h"
#include "platform/KeySynthesizer.h"
#include "platform/Workspace.h"

#include <algorithm>

using std::chrono::milliseconds;

InsertionChecks::InsertionChecks(
    const InsertionRunContext &context, const InsertionHold &hold, std::optional<int> decision, quint64 chosenFor)
    : m_context(context)
    , m_hold(hold)
    , m_decision(decision)
    , m_chosenFor(chosenFor)
{ }

quint64 InsertionChecks::typedInWindow() const
{
    return m_decision ? m_context.decisions.value(*m_decision).window : m_chosenFor;
}

quint64 InsertionChecks::pasteTarget() const
{
    if (const quint64 window = typedInWindow(); window != 0)
        return window;
    const Workspace *workspace = m_context.collaborators.workspace;
    const std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    return frontmost ? frontmost->windowId : 0;
}

// A window clicked into while the snippet was worked out, or a prompt that
// took the keyboard, would get our Backspaces and the expansion. A snippet
// chosen from a list has a window of its own only where the pick names one.
std::optional<InsertionRefusal> InsertionChecks::whyKeysWouldGoElsewhere() const
{
    const quint64 window = typedInWindow();
    if (window == 0)
        return {};
    Workspace *workspace = m_context.collaborators.workspace;
    // Two grabs send the keys elsewhere: one of a keyboard device, which the
    // hold met as it took the keys, and one of the keyboard's focus, which
    // the workspace tells from focus events. A shortcut pressed with the
    // delimiter may have started the latter a moment before the keyboards
    // were held.
    if (workspace)
        workspace->catchUpOnKeyboardGrabs();
    if (m_hold.deviceGrabbedElsewhere() || (workspace && workspace->isKeyboardGrabbed()))
        return InsertionRefusal {CopyReason::keyboardTaken, QStringLiteral("another program holds the keyboard")};
    if (!m_context.collaborators.keys->hasKeyboardFocus(window))
        return InsertionRefusal {CopyReason::windowChanged,
            QStringLiteral("the keyboard has left the window the abbreviation was typed in")};
    return std::nullopt;
}

// What was typed in another window is not in this one, and a click (the one
// that brought the keyboard back, or one in this window) may have moved the
// caret: the Backspaces would delete what the insertion never saw typed.
std::optional<InsertionRefusal> InsertionChecks::whyTheKeyboardOrCaretMayHaveMovedMeanwhile() const
{
    const quint64 window = typedInWindow();
    const TrailingKeyWatcher &watcher = m_context.trailingKeys;
    if (window == 0 || !m_decision || watcher.currentDecision() != m_decision)
        return std::nullopt;
    KeySynthesizer &keys = *m_context.collaborators.keys;
    const QList<quint64> &moves = watcher.focusMoves();
    if (std::any_of(moves.cbegin(), moves.cend(), [&](quint64 focus) { return !keys.isWithin(focus, window); }))
        return InsertionRefusal {CopyReason::windowChanged,
            QStringLiteral("the keyboard went to another window and back since the abbreviation was typed")};
    if (watcher.clickedSinceDecision())
        return InsertionRefusal {CopyReason::keysUnaccounted,
            QStringLiteral("a click since the abbreviation was typed may have moved the caret")};
    return std::nullopt;
}

// A Return typed after the abbreviation that reached a terminal before the
// hold has sent the line with the abbreviation in it: Backspaces cannot
// reach it any more, and the expansion would land at the next prompt.
std::optional<InsertionRefusal> InsertionChecks::whyTheLineHasGone() const
{
    const Workspace *workspace = m_context.collaborators.workspace;
    const std::optional<RunningApplication> frontmost = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (!m_decision || !frontmost || !frontmost->isTerminalEmulator
        || m_context.trailingKeys.endedBy() != KeyboardMonitor::SpecialKey::returnKey)
        return std::nullopt;
    return InsertionRefusal {CopyReason::keysUnaccounted,
        QStringLiteral("a Return typed after the abbreviation has sent the terminal's line")};
}

// A key that did more than add text (a Return, an arrow, a Backspace, a
// chord) reached the application before the keyboards were held, however
// soon after the abbreviation: the Backspaces would delete what the
// insertion never saw typed. So would they where the user went back to
// the window while a fill-in panel waited.
std::optional<InsertionRefusal> InsertionChecks::whyKeysCannotBeAccountedFor() const
{
    const auto decided = m_decision ? m_context.decisions.constFind(*m_decision) : m_context.decisions.cend();
    if (decided == m_context.decisions.cend())
        return std::nullopt;
    if (decided->caretMayHaveMoved)
        return InsertionRefusal {CopyReason::keysUnaccounted,
            QStringLiteral("the caret may have moved in the window while the fill-in panel waited")};
    if (!m_context.trailingKeys.endedBy())
        return std::nullopt;
    const milliseconds since = milliseconds(m_context.clock.elapsed()) - decided->at;
    return InsertionRefusal {CopyReason::keysUnaccounted,
        QStringLiteral("a key typed in the %1 ms since the abbreviation did more than add text").arg(since.count())};
}

// Our Backspaces before the last insertion's paste deleted what the user had
// typed on, this abbreviation's keys among them, for the paste to put back:
// an application that never took that paste, or dropped it, left them
// deleted, and a field that changed otherwise without showing it may have.
std::optional<InsertionRefusal> InsertionChecks::whyTheEarlierPasteLeavesKeysUnaccounted(quint64 pasteTarget) const
{
    const SelectionRestore::LastPaste &earlier = m_context.restore.lastPaste();
    const auto decided = m_decision ? m_context.decisions.constFind(*m_decision) : m_context.decisions.cend();
    if (!(earlier.untaken || earlier.notShown) || earlier.window != pasteTarget || decided == m_context.decisions.cend()
        || decided->at > earlier.endedAt)
        return std::nullopt;
    const QString why = earlier.untaken ? QStringLiteral("the application never took")
        : earlier.dropped               ? QStringLiteral("the application dropped")
                                        : QStringLiteral("the field changed otherwise and never showed");
    return InsertionRefusal {CopyReason::keysUnaccounted,
        why + QStringLiteral(" the paste of the expansion before, which held keys typed since")};
}
