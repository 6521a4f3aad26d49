// The two steps that follow every successful start-up load: the "Date & Time"
// starter group, once per installation, and the purge of Recently Deleted.

#include "storage/SnippetStore.h"

#include "storage/SnippetStoreIndex.h"

#include "base/UnicodeText.h"
#include "base/UserDefaults.h"

#include <algorithm>

namespace {

const QString dateTimeGroupCreatedKey = QStringLiteral("dateTimeGroupCreated");
const QString dateTimeGroupName = QStringLiteral("Date & Time");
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

bool holdsStarter(const QList<Snippet> &library, const StarterSnippet &starter)
{
    const QString abbreviation = QString::fromUtf8(starter.abbreviation);
    const QString content = QString::fromUtf8(starter.content);
    return std::ranges::any_of(library, [&](const Snippet &snippet) {
        return snippet.content == content && UnicodeText::canonicallyEqual(snippet.abbreviation, abbreviation);
    });
}

// The flag lives in the settings, not in the library, so a library restored
// from a backup, or kept while the settings were reset, may hold the starters
// already: their group by name, or the snippets themselves (Recently Deleted
// included) under another group. Only the starters it lacks are added.
QList<StarterSnippet> startersMissingFrom(const QList<Snippet> &library, const QList<SnippetGroup> &groups)
{
    if (std::ranges::any_of(groups, [](const SnippetGroup &group) { return group.name == dateTimeGroupName; }))
        return {};
    QList<StarterSnippet> missing;
    for (const StarterSnippet &starter : dateTimeStarters()) {
        if (!holdsStarter(library, starter))
            missing.append(starter);
    }
    return missing;
}

} // namespace

void SnippetStore::ensureDateTimeGroup()
{
    if (defaults().boolValue(dateTimeGroupCreatedKey))
        return;
    const QList<StarterSnippet> missing = startersMissingFrom(m_snippets, m_groups);
    defaults().setValue(dateTimeGroupCreatedKey, true);
    if (missing.isEmpty())
        return;
    SnippetGroup group;
    group.id = QUuid::createUuid();
    group.name = dateTimeGroupName;
    group.sortOrder = -1; // before the groups numbered from 0
    group.createdAt = group.modifiedAt = now();
    m_groups.append(group);
    m_starterGroupAddedThisRun = group.id;

    for (const StarterSnippet &starter : missing) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QString::fromUtf8(starter.abbreviation);
        snippet.label = QString::fromUtf8(starter.label);
        snippet.content = QString::fromUtf8(starter.content);
        snippet.groupId = group.id;
        snippet.tags = starter.tags;
        snippet.createdAt = snippet.modifiedAt = now();
        appendSnippet(std::move(snippet));
    }
    emit groupsChanged();
    emit snippetsChanged();
    m_collaborators.index.scheduleRebuild(m_snippets);
    scheduleSave();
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
