#include "ui/panels/MenuBarSnapshotBuilder.h"

#include "base/UnicodeText.h"
#include "model/RawEnum.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <string>

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString uuidText(const std::optional<QUuid> &id)
{
    return id ? uuidText(*id) : QString();
}

// Seconds since 2001-01-01 UTC, in the shortest text that reads back as the
// same double, so any change of the stored time changes the text.
QString secondsText(const QDateTime &dateTime)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double seconds = double(reference.msecsTo(dateTime)) / 1000.0;
    return QLocale::c().toString(seconds, 'f', QLocale::FloatingPointShortest);
}

QString secondsText(const std::optional<QDateTime> &dateTime)
{
    return dateTime ? secondsText(*dateTime) : QString();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Code-point order of the composed title: QString's own comparison orders
// UTF-16 units, which puts characters above U+FFFF before U+E000..U+FFFF.
void sortByTitle(QList<Snippet> &snippets)
{
    QList<std::pair<std::u32string, Snippet>> keyed;
    keyed.reserve(snippets.size());
    for (Snippet &snippet : snippets) {
        const QList<uint> scalars = UnicodeText::nfc(snippet.displayTitle()).toUcs4();
        keyed.emplaceBack(std::u32string(scalars.cbegin(), scalars.cend()), std::move(snippet));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    snippets.clear();
    for (auto &[title, snippet] : keyed)
        snippets.append(std::move(snippet));
}

} // namespace

QString GroupedSnippets::id() const
{
    return group ? uuidText(group->id) : QStringLiteral("__ungrouped__");
}

bool GroupedSnippets::operator==(const GroupedSnippets &other) const
{
    if (group.has_value() != other.group.has_value() || (group && group->id != other.group->id))
        return false;
    return std::equal(snippets.cbegin(), snippets.cend(), other.snippets.cbegin(), other.snippets.cend(),
        [](const Snippet &a, const Snippet &b) { return a.id == b.id; });
}

namespace MenuBarSnapshotBuilder {

MenuBarSnapshot build(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups)
{
    MenuBarSnapshot snapshot;
    QList<Snippet> ungrouped;
    QHash<QUuid, QList<Snippet>> byGroup;
    for (const Snippet &snippet : snippets) {
        if (snippet.isDeleted())
            continue;
        snapshot.hasActiveSnippets = true;
        snapshot.hasRecentlyUsed = snapshot.hasRecentlyUsed || snippet.lastUsedAt.has_value();
        if (snippet.groupId)
            byGroup[*snippet.groupId].append(snippet);
        else
            ungrouped.append(snippet);
    }

    if (!ungrouped.isEmpty()) {
        sortByTitle(ungrouped);
        snapshot.snippetsByGroup.append({std::nullopt, std::move(ungrouped)});
    }
    QList<SnippetGroup> sortedGroups = groups;
    std::stable_sort(sortedGroups.begin(), sortedGroups.end(),
        [](const SnippetGroup &a, const SnippetGroup &b) { return a.sortOrder < b.sortOrder; });
    for (const SnippetGroup &group : sortedGroups) {
        // take(): of two groups sharing an id, only the first gets the snippets.
        QList<Snippet> bucket = byGroup.take(group.id);
        if (bucket.isEmpty())
            continue;
        sortByTitle(bucket);
        snapshot.snippetsByGroup.append({group, std::move(bucket)});
    }
    return snapshot;
}

QString snippetFingerprint(const Snippet &snippet)
{
    return QStringList {uuidText(snippet.id), snippet.abbreviation, snippet.label, rawValue(snippet.contentType),
        uuidText(snippet.groupId), boolText(snippet.isEnabled), secondsText(snippet.deletedAt),
        QString::number(snippet.useCount), secondsText(snippet.lastUsedAt), secondsText(snippet.modifiedAt)}
        .join(u'|');
}

QString snippetsFingerprint(const QList<Snippet> &snippets)
{
    QStringList parts;
    parts.reserve(snippets.size());
    for (const Snippet &snippet : snippets)
        parts << snippetFingerprint(snippet);
    return parts.join(QStringLiteral("||"));
}

QString groupsFingerprint(const QList<SnippetGroup> &groups)
{
    QStringList parts;
    parts.reserve(groups.size());
    for (const SnippetGroup &group : groups)
        parts << QStringList {uuidText(group.id), group.name, uuidText(group.parentId),
            QString::number(group.sortOrder), secondsText(group.modifiedAt)}
                     .join(u'|');
    return parts.join(QStringLiteral("||"));
}

} // namespace MenuBarSnapshotBuilder
