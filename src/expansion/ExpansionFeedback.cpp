#include "expansion/ExpansionFeedback.h"

#include "expansion/ExpansionNotifier.h"
#include "expansion/ExpansionText.h"
#include "platform/SoundPlayer.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QTimer>

namespace {

std::optional<QString> soundName(ExpansionSound sound)
{
    switch (sound) {
    case ExpansionSound::None:
        return std::nullopt;
    case ExpansionSound::Click:
        return QStringLiteral("tink");
    case ExpansionSound::Pop:
        return QStringLiteral("pop");
    case ExpansionSound::Typewriter:
        return QStringLiteral("morse");
    }
    return std::nullopt;
}

} // namespace

ExpansionFeedback::ExpansionFeedback(
    Collaborators collaborators, std::chrono::milliseconds noticeDelay, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
    , m_noticeDelay(noticeDelay)
{ }

ExpansionFeedback::~ExpansionFeedback() = default;

void ExpansionFeedback::recordExpansion(const Snippet &snippet, NotificationKind kind, CopyReason copyReason)
{
    m_collaborators.snippetStore.recordUsage(snippet);
    const bool sameSnippet = m_lastExpandedSnippet && m_lastExpandedSnippet->id == snippet.id;
    m_lastExpandedSnippet = snippet;
    if (!sameSnippet)
        emit lastExpandedSnippetChanged();
    ++m_expansionCount;
    emit expansionCountChanged();
    updateDailyCount();
    playExpansionSound();
    scheduleNotice(snippet, kind, copyReason);
}

void ExpansionFeedback::noticeCopied(const Snippet &snippet, CopyReason copyReason)
{
    scheduleNotice(snippet, NotificationKind::Copy, copyReason);
}

void ExpansionFeedback::showMacroFailures(const QStringList &errors, const Snippet &snippet)
{
    const QString message = ExpansionText::macroFailureMessage(errors);
    if (!message.isEmpty())
        m_collaborators.notifier.show(snippet, NotificationStyle::Popup, std::nullopt, message);
}

void ExpansionFeedback::updateDailyCount()
{
    if (!m_dayZone)
        m_dayZone = m_collaborators.timeZone();
    const QString today = m_collaborators.now().toTimeZone(*m_dayZone).toString(QStringLiteral("yyyy-MM-dd"));
    if (m_dailyCountDate != today) {
        if (m_dailyExpansionCount != 0) {
            m_dailyExpansionCount = 0;
            emit dailyExpansionCountChanged();
        }
        m_dailyCountDate = today;
        emit dailyCountDateChanged();
    }
    ++m_dailyExpansionCount;
    emit dailyExpansionCountChanged();
}

void ExpansionFeedback::playExpansionSound()
{
    if (const std::optional<QString> name = soundName(m_collaborators.settingsStore.settings().expansionSound))
        m_collaborators.soundPlayer.play(*name);
}

void ExpansionFeedback::scheduleNotice(const Snippet &snippet, NotificationKind kind, CopyReason copyReason)
{
    PendingNotice &pending = m_pendingNotices[kind];
    if (!pending.timer) {
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this, [this, kind] { showNotice(kind); });
    }
    // A notice of this kind not shown yet gives way to the newer one.
    pending.snippet = snippet;
    pending.copyReason = copyReason;
    pending.timer->start(m_noticeDelay);
}

void ExpansionFeedback::showNotice(NotificationKind kind)
{
    const PendingNotice pending = m_pendingNotices.value(kind);
    const NotificationStyle style = m_collaborators.settingsStore.settings().notificationStyle;
    if (style != NotificationStyle::None)
        m_collaborators.notifier.show(pending.snippet, style,
            kind == NotificationKind::Copy ? std::optional<CopyReason>(pending.copyReason) : std::nullopt,
            std::nullopt);
}
