#pragma once

#include "expansion/KeyboardMonitor.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <variant>

// What the user types after an abbreviation while its insertion runs. The
// keys cannot be held back, so characters and spaces typed before the last
// paste key become trailing text: the inserter deletes them with its own
// Backspaces and pastes them after the expansion.
//
// The monitor reports the inserter's own keys too, and they arrive only as
// Backspace or, for the paste chord, as the reset signal: the watcher is told
// how many of each the inserter has sent. Any other key, or one of those
// beyond the inserter's count, ends the trailing text; so does the inserter's
// first simulated key or caret move (stop()). Main thread only.
class TrailingKeyWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit TrailingKeyWatcher(KeyboardMonitor *monitor, QObject *parent = nullptr);

    // The detector has decided: keys from now on are watched.
    void start();
    void stop();
    bool isWatching() const { return m_watching; }

    // Drains the monitor's tap and returns the trailing text typed since the
    // last call, given how many Backspaces and reset signals of the
    // inserter's own the monitor may have reported so far. Empty once the
    // watch has ended.
    QString takeTrailingText(int ownBackspaces, int ownResets);

private:
    using Key = std::variant<QString, KeyboardMonitor::SpecialKey>;

    void record(const Key &key);

    QPointer<KeyboardMonitor> m_monitor;
    bool m_watching = false;
    QList<Key> m_keys;
    int m_seenBackspaces = 0;
    int m_seenResets = 0;
};
