#pragma once

#include "expansion/KeyboardMonitor.h"

#include <QHash>

#include <mutex>

// The keys one insertion has sent, by the kind the keyboard monitor reports
// them as, and how many of them have come back to the detector. The
// insertion owns it and ends it: keys whose echo never came (the monitor was
// stopped while a paste ran) are forgotten with it, so none is taken for a
// key the user types later.
//
// Noted on the insertion's thread, taken on the main thread.
class OwnKeyLedger
{
public:
    using Counts = QHash<KeyboardMonitor::SpecialKey, int>;

    // Before the key goes out.
    void noteSent(KeyboardMonitor::SpecialKey key);
    // Whether the reported key is one of ours not yet come back, which it
    // then is.
    bool takeEcho(KeyboardMonitor::SpecialKey key);
    // Whether a key sent has not come back yet.
    bool awaitsEcho() const;
    Counts sent() const;

private:
    mutable std::mutex m_mutex;
    Counts m_sent;
    Counts m_echoed;
};

// The running insertion's ledger, none between insertions: set by the
// insertion's thread as the run starts and ends, looked up by the main
// thread for each special key the monitor reports. Guarded.
class RunningKeyLedger
{
public:
    void set(OwnKeyLedger *ledger);
    // Whether the key is one the running insertion sent and has not seen
    // come back yet, which it then has.
    bool takeEcho(KeyboardMonitor::SpecialKey key);

private:
    std::mutex m_mutex;
    OwnKeyLedger *m_ledger = nullptr;
};
