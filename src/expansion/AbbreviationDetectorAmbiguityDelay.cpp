// The ambiguity delay: an immediate match that a longer abbreviation, or
// typed arguments, could still follow waits a moment before it expands.

#include "expansion/AbbreviationDetector.h"

#include "base/KeyPath.h"
#include "expansion/AccessibilityService.h"
#include "expansion/SnippetCache.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QPointer>

void AbbreviationDetector::schedulePendingExpansion(const Snippet &snippet, const QString &abbreviation)
{
    const bool mayDelay = m_collaborators.settings.settings().delayAmbiguousExpansions
        && m_prefixCollisionDelay > std::chrono::milliseconds::zero();
    if (!mayDelay || (!hasLongerCandidate(abbreviation, std::nullopt, snippet) && parameterSlots(snippet) < 1)) {
        acceptMatch(snippet, abbreviation, {});
        return;
    }
    cancelPendingExpansion();
    m_pending = PendingExpansion {snippet, abbreviation, focusIdentity()};
    if (m_onPendingChanged)
        m_onPendingChanged(true);
    m_ambiguityDelay.start(m_prefixCollisionDelay);
}

// Whether an active, typeable abbreviation allowed here begins with the
// typed text (the abbreviation itself when nothing more was typed).
bool AbbreviationDetector::hasLongerCandidate(
    const QString &abbreviation, const std::optional<QString> &typedSoFar, const Snippet &matched) const
{
    const QString &typed = typedSoFar ? *typedSoFar : abbreviation;
    QString lowercaseTyped;
    const QList<Snippet> candidates = m_collaborators.cache.candidates(abbreviation, m_currentAppBundleId);
    for (const Snippet &candidate : candidates) {
        if (candidate.id == matched.id || !m_collaborators.store.isActive(candidate))
            continue;
        const EffectiveTriggerSettings settings = effectiveSettings(candidate);
        if (settings.triggerMode == TriggerMode::Manual)
            continue;
        if (settings.caseSensitivity == CaseSensitivity::Sensitive) {
            if (candidate.abbreviation.startsWith(typed))
                return true;
            continue;
        }
        if (lowercaseTyped.isNull())
            lowercaseTyped = SnippetCacheTables::lowercaseKey(typed);
        if (SnippetCacheTables::lowercaseKey(candidate.abbreviation).startsWith(lowercaseTyped))
            return true;
    }
    return false;
}

bool AbbreviationDetector::canContinuePendingExpansion(const PendingExpansion &pending, const QString &text) const
{
    if (text == QLatin1String("<") && parameterSlots(pending.snippet) >= 1)
        return true;
    return hasLongerCandidate(pending.abbreviation, pending.abbreviation + text, pending.snippet);
}

VERBATIX_KEY_PATH void AbbreviationDetector::cancelPendingExpansion()
{
    takePendingExpansion();
}

VERBATIX_KEY_PATH std::optional<AbbreviationDetector::PendingExpansion> AbbreviationDetector::takePendingExpansion()
{
    if (!m_pending)
        return std::nullopt;
    m_ambiguityDelay.stop();
    std::optional<PendingExpansion> pending = std::exchange(m_pending, std::nullopt);
    if (m_onPendingChanged)
        m_onPendingChanged(false);
    return pending;
}

// The moment is measured on this process's clock, which a busy machine may
// stall while the user's next key or click already waits to be read.
void AbbreviationDetector::expireAmbiguityDelay()
{
    if (m_onAmbiguityDelayExpiring) {
        const QPointer<AbbreviationDetector> alive(this);
        m_onAmbiguityDelayExpiring();
        // What was read ended the delay, or began another with a moment of
        // its own.
        if (!alive || m_ambiguityDelay.isActive())
            return;
    }
    flushPendingExpansion();
}

// Released by the timer (no delimiter) or by a further key, whose text the
// engine types after the expansion. The buffer is emptied either way.
void AbbreviationDetector::flushPendingExpansion(const QString &delimiter)
{
    const std::optional<PendingExpansion> pending = takePendingExpansion();
    if (!pending)
        return;
    m_buffer.clear();
    // The focus moved (a window closed, another field was clicked): the
    // abbreviation is no longer where the expansion would delete it.
    if (focusIdentity() != pending->focusIdentity || !m_collaborators.store.isActive(pending->snippet))
        return;
    if (!delimiter.isEmpty()) {
        if (m_onFlushed)
            m_onFlushed(pending->snippet, pending->abbreviation, delimiter);
    } else if (m_onDetected) {
        m_onDetected(pending->snippet, pending->abbreviation, {}, {});
    }
}

std::optional<quint64> AbbreviationDetector::focusIdentity() const
{
    const AccessibilityService::TypingFocus focus
        = m_collaborators.accessibility.typingFocus(m_collaborators.workspace);
    return focus.element ? std::optional(focus.element->identity()) : std::nullopt;
}
