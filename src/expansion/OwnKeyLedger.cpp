#include "expansion/OwnKeyLedger.h"

void OwnKeyLedger::noteSent(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    ++m_sent[key];
}

bool OwnKeyLedger::takeEcho(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    if (m_echoed.value(key) >= m_sent.value(key))
        return false;
    ++m_echoed[key];
    return true;
}

bool OwnKeyLedger::awaitsEcho() const
{
    std::lock_guard lock(m_mutex);
    for (auto sent = m_sent.cbegin(); sent != m_sent.cend(); ++sent) {
        if (m_echoed.value(sent.key()) < sent.value())
            return true;
    }
    return false;
}

OwnKeyLedger::Counts OwnKeyLedger::sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

void RunningKeyLedger::set(OwnKeyLedger *ledger)
{
    std::lock_guard lock(m_mutex);
    m_ledger = ledger;
}

bool RunningKeyLedger::takeEcho(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    return m_ledger && m_ledger->takeEcho(key);
}
