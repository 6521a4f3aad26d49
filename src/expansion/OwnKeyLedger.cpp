#include "expansion/OwnKeyLedger.h"

#include "base/KeyPath.h"

void OwnKeyLedger::noteSent(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    ++m_sent[key];
}

OwnKeyLedger::Counts &OwnKeyLedger::echoed(Reader reader)
{
    return reader == Reader::detector ? m_echoedToDetector : m_echoedToTrailingText;
}

const OwnKeyLedger::Counts &OwnKeyLedger::echoed(Reader reader) const
{
    return reader == Reader::detector ? m_echoedToDetector : m_echoedToTrailingText;
}

bool OwnKeyLedger::takeEcho(Reader reader, KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    Counts &seen = echoed(reader);
    if (seen.value(key) >= m_sent.value(key))
        return false;
    ++seen[key];
    return true;
}

bool OwnKeyLedger::awaitsEcho(Reader reader) const
{
    std::lock_guard lock(m_mutex);
    const Counts &seen = echoed(reader);
    for (auto sent = m_sent.cbegin(); sent != m_sent.cend(); ++sent) {
        if (seen.value(sent.key()) < sent.value())
            return true;
    }
    return false;
}

void RunningKeyLedger::set(OwnKeyLedger *ledger)
{
    std::lock_guard lock(m_mutex);
    m_ledger = ledger;
}

VERBATIX_KEY_PATH bool RunningKeyLedger::takeEcho(KeyboardMonitor::SpecialKey key)
{
    std::lock_guard lock(m_mutex);
    return m_ledger && m_ledger->takeEcho(OwnKeyLedger::Reader::detector, key);
}
