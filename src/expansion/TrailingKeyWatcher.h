#pragma once

#include "expansion/KeyboardMonitor.h"
#include "expansion/OwnKeyLedger.h"
#include "platform/PointerClickMonitor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the user types after an abbreviation while its insertion runs and
// reaches the application all the same: keys typed before the inserter held
// the keyboard, and keys that cannot be held (another program's synthetic
// ones, a keyboard that another client holds). Characters and spaces typed
// before a paste key become trailing text: the inserter deletes them with
// its own Backspaces and pastes them after the expansion.
//
// The monitor reports the inserter's own keys too, as special keys (the
// paste chord as the reset signal): the running insertion's ledger tells
// which are its own, as their echoes come back to the watcher. Any other key
// ends the trailing text; so does the inserter's caret move (stop()).
//
// Each watch belongs to one decision. Decisions taken while a watch runs
// (abbreviations completed while the previous insertion is finishing) wait
// behind it in line: the characters and spaces of each are kept from its
// decision on, while the special keys meanwhile count as the running
// insertion's, and the first in line takes over when that watch stops.
// Main thread only.
class TrailingKeyWatcher final : public QObject
{
    Q_OBJECT

public:
    // Clicks are watched through monitors from `clicks` while a decision
    // is current; none watches none.
    explicit TrailingKeyWatcher(
        KeyboardMonitor *monitor, PointerClickMonitorFactory clicks = {}, QObject *parent = nullptr);

    // The detector has decided: keys from now on are watched, after the
    // text carried over from before (takeTypedAroundPanel()). Returns the
    // decision; none only without a monitor.
    std::optional<int> start(const QString &carried = {});
    // Ends the decision's watch; a decision waiting behind it takes over.
    void stop(int decision);
    // Whether the current decision's trailing text is still being taken.
    bool isWatching() const { return m_trailing; }
    std::optional<int> currentDecision() const { return m_current; }
    // The key of the user's (Return, Backspace, an arrow, a shortcut) that
    // ended the current decision's trailing text; none while it goes on or
    // when it ended otherwise.
    std::optional<KeyboardMonitor::SpecialKey> endedBy() const { return m_endedBy; }
    bool hasWaitingDecision() const { return !m_waiting.isEmpty(); }
    // The windows the display's keyboard focus moved to since the current
    // decision, in order: a move away and back leaves keys typed elsewhere
    // among the trailing text and the caret where a click put it.
    const QList<quint64> &focusMoves() const { return m_focusMoves; }
    // Whether the user clicked outside our windows since the current
    // decision: the click may have put the caret elsewhere.
    bool clickedSinceDecision() const { return m_clicked; }
    // Hands on the keys the tap has recorded so far, so that a decision they
    // complete is known.
    void catchUp();

    // Drains the monitor's tap and returns the trailing text typed since the
    // last call, the keys `ownKeys` sent taken as their echoes. Empty once
    // the watch has ended.
    QString takeTrailingText(OwnKeyLedger &ownKeys);
    // The same up to the last of the inserter's own keys: what was typed
    // after it stays for the next call.
    QString takeTextTypedBeforeOwnKeys(OwnKeyLedger &ownKeys);

    // The fill-in panel's window (by its native id) says it has the
    // keyboard. The toolkit says so a moment before the display sends it
    // keys, so that moment divides nothing: the keys the display sends it
    // are told by the focus moves the monitor reports in line with them.
    void notePanelWindow(int decision, quint64 window);
    // What the keys typed while a fill-in panel waited left in the window
    // the abbreviation was typed in.
    struct TypedAroundPanel
    {
        // The characters that reached it, in order.
        QString reachedWindow;
        // A key there did more than add text, or the user came back to it
        // with a click: where its caret stands is unknown.
        bool caretMayHaveMoved = false;
    };
    // The fill-in panel answered: the characters typed since the decision
    // that reached the window the abbreviation was typed in (`isTypedIn`
    // tells it by the display's focus), in order. Those typed into the
    // panel, or into any other window, are not. `keysInPanel`: the keys the
    // panel received, by its own account (a key typing no text as none).
    // Where the monitor reported no move of the focus to the panel, the
    // characters typed into it before its first other key went to it, and
    // the rest to that window. Ends the decision's watch.
    TypedAroundPanel takeTypedAroundPanel(
        int decision, const QStringList &keysInPanel, const std::function<bool(quint64 focus)> &isTypedIn);

signals:
    // The current decision's watch has ended; a waiting decision may have
    // taken over (currentDecision()).
    void watchEnded();

private:
    struct FocusMove
    {
        quint64 window;
    };
    using Key = std::variant<QString, KeyboardMonitor::SpecialKey, FocusMove>;

    enum class Until { now, lastOwnKey };

    QString takeTyped(OwnKeyLedger &ownKeys, Until until);
    // What the key types as trailing text: its characters, or a space; empty
    // for any other key.
    static QString typedText(const Key &key);
    void record(const Key &key);
    // Hears the monitor's keys and focus moves while a decision is current.
    void listen();
    void endTrailing();
    // A new decision is current: nothing has moved since it.
    void startWatchingMoves();

    QPointer<KeyboardMonitor> m_monitor;
    int m_lastDecision = 0;
    std::optional<int> m_current;
    bool m_trailing = false;
    std::optional<KeyboardMonitor::SpecialKey> m_endedBy;
    QList<Key> m_keys;
    QList<quint64> m_focusMoves;
    PointerClickMonitorFactory m_clicks;
    std::unique_ptr<PointerClickMonitor> m_clickMonitor;
    bool m_clicked = false;
    // The current decision's fill-in panel, once it has said so.
    std::optional<quint64> m_panelWindow;
    // The decisions waiting behind the running watch, in order, each with
    // what was typed since it.
    struct Waiting
    {
        int decision;
        QString typed;
    };
    QList<Waiting> m_waiting;
};
