#pragma once

#include "expansion/KeyboardMonitor.h"

#include <QHash>

#include <mutex>

// The keys one insertion has sent, by the kind the keyboard monitor reports
// them as, and how many of them each reader of the monitor's reports has
// seen come back: the detector's filter, as each key is reported, and the
// trailing-text watcher, as it reads what was typed. The insertion owns it
// and ends it: keys whose echo never came (the monitor was stopped while a
// paste ran) are forgotten with it, so none is taken for a key the user
// types later.
//
// Noted on the insertion's thread, taken on the main thread: locked.
class OwnKeyLedger
{
public:
    enum class Reader { detector, trailingText };

    // Before the key goes out.
    void noteSent(KeyboardMonitor::SpecialKey key);
    // Whether the reported key is one of ours that the reader has not seen
    // come back yet, which it then has.
    bool takeEcho(Reader reader, KeyboardMonitor::SpecialKey key);
    // Whether a key sent has not come back to the reader yet.
    bool awaitsEcho(Reader reader) const;

private:
    using Counts = QHash<KeyboardMonitor::SpecialKey, int>;

    Counts &echoed(Reader reader);
    const Counts &echoed(Reader reader) const;

    mutable std::mutex m_mutex;
    Counts m_sent;
    Counts m_echoedToDetector;
    Counts m_echoedToTrailingText;
};

// The running insertion's ledger, none between insertions: set by the
// insertion's thread as the run starts and ends, looked up by the main
// thread for each special key the monitor reports. Guarded.
class RunningKeyLedger
{
public:
    void set(OwnKeyLedger *ledger);
    // Whether the key is one the running insertion sent and the detector
    // has not seen come back yet, which it then has.
    bool takeEcho(KeyboardMonitor::SpecialKey key);

private:
    std::mutex m_mutex;
    OwnKeyLedger *m_ledger = nullptr;
};
