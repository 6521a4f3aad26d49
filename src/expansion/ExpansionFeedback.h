#pragma once

#include "expansion/CopyReason.h"
#include "model/Snippet.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <optional>

class ExpansionNotifier;
class SettingsStore;
class SnippetStore;
class SoundPlayer;
class QTimer;

// Records each use of a snippet — the store's count, the counters of this
// run, the sound and the notice — and reports failed macros. Lives on the
// main thread; the counters are not saved.
class ExpansionFeedback final : public QObject
{
    Q_OBJECT

public:
    // expansion: text was inserted; copy: a snippet was put on the clipboard.
    enum class NotificationKind { Expansion, Copy };

    struct Collaborators
    {
        SnippetStore &snippetStore;
        SettingsStore &settingsStore;
        SoundPlayer &soundPlayer;
        ExpansionNotifier &notifier;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // Read once, at the first use: the day of a count is the day in the
        // time zone that was current then.
        std::function<QTimeZone()> timeZone = [] { return QTimeZone::systemTimeZone(); };
    };

    // A burst of uses of one kind within noticeDelay shows only the last one's notice.
    explicit ExpansionFeedback(Collaborators collaborators,
        std::chrono::milliseconds noticeDelay = std::chrono::milliseconds(50), QObject *parent = nullptr);
    ~ExpansionFeedback() override;

    // A copy says why it was made.
    void recordExpansion(const Snippet &snippet, NotificationKind kind, CopyReason copyReason = CopyReason::chosen);
    // A use already recorded ends on the clipboard after all: only its notice.
    void noticeCopied(const Snippet &snippet, CopyReason copyReason);
    // Shown at once, as a popup, whatever notice style the user chose.
    void showMacroFailures(const QStringList &errors, const Snippet &snippet);

    const std::optional<Snippet> &lastExpandedSnippet() const { return m_lastExpandedSnippet; }
    int expansionCount() const { return m_expansionCount; }
    int dailyExpansionCount() const { return m_dailyExpansionCount; }
    // "yyyy-MM-dd", empty until the first use.
    const QString &dailyCountDate() const { return m_dailyCountDate; }

signals:
    void lastExpandedSnippetChanged();
    void expansionCountChanged();
    void dailyExpansionCountChanged();
    void dailyCountDateChanged();

private:
    void updateDailyCount();
    void playExpansionSound();
    void scheduleNotice(const Snippet &snippet, NotificationKind kind, CopyReason copyReason);
    void showNotice(NotificationKind kind);

    Collaborators m_collaborators;
    std::chrono::milliseconds m_noticeDelay;
    std::optional<QTimeZone> m_dayZone;
    std::optional<Snippet> m_lastExpandedSnippet;
    int m_expansionCount = 0;
    int m_dailyExpansionCount = 0;
    QString m_dailyCountDate;
    struct PendingNotice
    {
        QTimer *timer = nullptr;
        Snippet snippet;
        CopyReason copyReason = CopyReason::chosen;
    };
    QHash<NotificationKind, PendingNotice> m_pendingNotices;
};
