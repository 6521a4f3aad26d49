#include "sync/SyncService.h"

#include <algorithm>

namespace {

// "The sync server cannot be reached." → "…cannot be reached; retrying in 4 s."
QString withRetry(QString sentence, std::chrono::milliseconds delay)
{
    if (sentence.endsWith(u'.'))
        sentence.chop(1);
    const auto seconds = std::max<qint64>(1, std::chrono::ceil<std::chrono::seconds>(delay).count());
    return sentence + QStringLiteral("; retrying in %1 s.").arg(seconds);
}

} // namespace

void SyncService::schedulePushOfChange()
{
    // Not restarted by later changes: a stream of edits still reaches the
    // other machines within the delay of its first one.
    if (!startsCyclesByItself() || !m_collaborators.changePushDelay || m_changePushTimer.isActive())
        return;
    if (!m_collaborators.isSyncEnabled())
        return;
    m_changePushTimer.start(*m_collaborators.changePushDelay);
}

void SyncService::scheduleRetryAfter(const SyncStatus &outcome)
{
    const std::chrono::milliseconds first = m_collaborators.firstRetryDelay.value_or(std::chrono::milliseconds(0));
    if (outcome.kind != SyncStatus::Kind::Error) {
        m_nextRetryDelay = first;
        return;
    }
    if (!startsCyclesByItself() || !m_collaborators.firstRetryDelay)
        return;
    // A server restart, a network loss and a wrong password alike: the
    // machine comes back by itself, asking less and less often.
    const std::chrono::milliseconds delay = m_nextRetryDelay;
    m_nextRetryDelay = std::min<std::chrono::milliseconds>(delay * 2, longestRetryDelay);
    setSyncStatus(SyncStatus::error(withRetry(outcome.errorText, delay)));
    m_retryTimer.start(delay);
}
