// The two steps that follow every successful start-up load: the "Date & Time"
// starter group, once per installation, and the purge of Recently Deleted.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"

#include "base/UserDefaults.h"

namespace {

const QString dateTimeGroupCreatedKey = QStringLiteral("dateTimeGroupCreated");
constexpr int recentlyDeletedRetentionDays = 30;

struct StarterSnippet
{
    const char *abbreviation;
    const char *label;
    const char *content;
    QStringList tags;
};

const QList<StarterSnippet> &dateTimeStarters()
{
    static const QStringList date {QStringLiteral("date")};
    static const QList<StarterSnippet> starters {
        {";today", "Today's Date", "{{today}}", date},
        {";tomorrow", "Tomorrow's Date", "{{tomorrow}}", date},
        {";yesterday", "Yesterday's Date", "{{yesterday}}", date},
        {";now", "Current Date & Time", "{{now}}", {QStringLiteral("date"), QStringLiteral("time")}},
        {";time", "Current Time", "{{time}}", {QStringLiteral("time")}},
        {";date", "Current Date (Short)", "{{date:yyyy-MM-dd}}", date},
        {";datelong", "Current Date (Long)", "{{date:MMMM d, yyyy}}", date},
        {";year", "Current Year", "{{date:yyyy}}", date},
        {";month", "Current Month", "{{date:MMMM}}", date},
        {";weekday", "Current Weekday", "{{date:EEEE}}", date},
        {";nextweek", "Next Week", "{{date+7d:MMMM d, yyyy}}", date},
        {";nextmonth", "Next Month", "{{date+1m:MMMM d, yyyy}}", date},
    };
    return starters;
}

} // namespace

void SnippetStore::ensureDateTimeGroup()
{
    if (defaults().boolValue(dateTimeGroupCreatedKey))
        return;
    SnippetGroup group;
    group.id = QUuid::createUuid();
    group.name = QStringLiteral("Date & Time");
    group.sortOrder = -1; // before the groups numbered from 0
    group.createdAt = group.modifiedAt = now();
    m_groups.append(group);
    m_starterGroupAddedThisRun = group.id;

    for (const StarterSnippet &starter : dateTimeStarters()) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QString::fromUtf8(starter.abbreviation);
        snippet.label = QString::fromUtf8(starter.label);
        snippet.content = QString::fromUtf8(starter.content);
        snippet.groupId = group.id;
        snippet.tags = starter.tags;
        snippet.createdAt = snippet.modifiedAt = now();
        m_snippets.append(snippet);
    }
    emit groupsChanged();
    emit snippetsChanged();
    m_collaborators.index.scheduleRebuild(m_snippets);
    scheduleSave();
    defaults().setValue(dateTimeGroupCreatedKey, true);
}

void SnippetStore::purgeExpiredRecentlyDeleted()
{
    // Calendar days in local time, so a day across a daylight-saving change counts as one.
    const QDateTime cutOff = now().toLocalTime().addDays(-recentlyDeletedRetentionDays);
    if (!cutOff.isValid())
        return;
    QList<Snippet> expired;
    for (const Snippet &snippet : std::as_const(m_snippets)) {
        if (snippet.deletedAt && *snippet.deletedAt < cutOff)
            expired.append(snippet);
    }
    deleteSnippetsPermanently(expired);
}
