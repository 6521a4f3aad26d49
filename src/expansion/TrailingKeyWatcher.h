#pragma once

#include "expansion/KeyboardMonitor.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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
// paste chord as the reset signal): the watcher is told how many of each
// kind the inserter has sent, and takes that many as its own. Any other key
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
    // The inserter's own keys by the kind the monitor reports them as.
    using OwnKeys = QHash<KeyboardMonitor::SpecialKey, int>;

    explicit TrailingKeyWatcher(KeyboardMonitor *monitor, QObject *parent = nullptr);

    // The detector has decided: keys from now on are watched, after the
    // text carried over from before (takeTypedBefore()). Returns the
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
    // Hands on the keys the tap has recorded so far, so that a decision they
    // complete is known.
    void catchUp();

    // Drains the monitor's tap and returns the trailing text typed since the
    // last call. Empty once the watch has ended.
    QString takeTrailingText(const OwnKeys &ownKeysSent);
    // The same up to the last of the inserter's own keys: what was typed
    // after it stays for the next call.
    QString takeTextTypedBeforeOwnKeys(const OwnKeys &ownKeysSent);

    // The fill-in panel has taken the keyboard: what was typed until now
    // reached the application, or, typed at that very moment, the panel.
    void markTypedBefore(int decision);
    // The fill-in panel answered: of the characters typed since the decision
    // until the first other key, the last `typedElsewhere` went to the panel;
    // the ones before reached the application and are returned, never more
    // than were typed when the panel took the keyboard. Ends the decision's
    // watch.
    QString takeTypedBefore(int decision, qsizetype typedElsewhere);

signals:
    // The current decision's watch has ended; a waiting decision may have
    // taken over (currentDecision()).
    void watchEnded();

private:
    using Key = std::variant<QString, KeyboardMonitor::SpecialKey>;

    enum class Until { now, lastOwnKey };

    QString takeTyped(const OwnKeys &ownKeysSent, Until until);
    void record(const Key &key);
    void endTrailing();

    QPointer<KeyboardMonitor> m_monitor;
    int m_lastDecision = 0;
    std::optional<int> m_current;
    bool m_trailing = false;
    std::optional<KeyboardMonitor::SpecialKey> m_endedBy;
    QList<Key> m_keys;
    OwnKeys m_seenOwnKeys;
    // Taken at markTypedBefore(), kept for takeTypedBefore().
    QString m_typedBefore;
    std::optional<qsizetype> m_typedBeforeMark;
    // The decisions waiting behind the running watch, in order, each with
    // what was typed since it.
    struct Waiting
    {
        int decision;
        QString typed;
    };
    QList<Waiting> m_waiting;
};
