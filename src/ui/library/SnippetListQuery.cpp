#include "ui/library/SnippetListQuery.h"

#include "base/IcuString.h"
#include "base/UnicodeText.h"

#include <QLocale>

#include <unicode/coll.h>

#include <algorithm>

LocaleTextOrder::LocaleTextOrder()
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale::system().name().toUtf8();
    m_collator.reset(icu::Collator::createInstance(icu::Locale(locale.constData()), status));
    if (U_FAILURE(status) || !m_collator) {
        status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength: base letters and accents count, case does not.
    m_collator->setStrength(icu::Collator::SECONDARY);
    m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_OFF, status);
}

LocaleTextOrder::~LocaleTextOrder() = default;

bool LocaleTextOrder::less(const QString &a, const QString &b) const
{
    UErrorCode status = U_ZERO_ERROR;
    return m_collator->compare(reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
               reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size()), status)
        == UCOL_LESS;
}

namespace SnippetListQuery {

namespace {

// A missing date counts as the most distant past.
bool newerFirst(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a)
        return false;
    return !b || *a > *b;
}

QList<Snippet> baseList(const QList<Snippet> &all, const QList<Snippet> &active, const std::optional<SidebarItem> &item)
{
    const auto keep = [](const QList<Snippet> &from, auto predicate) {
        QList<Snippet> kept;
        std::copy_if(from.begin(), from.end(), std::back_inserter(kept), predicate);
        return kept;
    };
    const auto firstOnly = [](QList<Snippet> list) {
        if (list.size() > topListLimit)
            list.resize(topListLimit);
        return list;
    };
    switch (item ? item->kind : SidebarItem::Kind::AllSnippets) {
    case SidebarItem::Kind::AllSnippets:
        return active;
    case SidebarItem::Kind::Group:
        return keep(active, [&](const Snippet &s) { return s.groupId == item->groupId; });
    case SidebarItem::Kind::RecentlyUsed: {
        QList<Snippet> used = keep(active, [](const Snippet &s) { return s.lastUsedAt.has_value(); });
        std::stable_sort(used.begin(), used.end(),
            [](const Snippet &a, const Snippet &b) { return newerFirst(a.lastUsedAt, b.lastUsedAt); });
        return firstOnly(std::move(used));
    }
    case SidebarItem::Kind::MostUsed: {
        QList<Snippet> used = keep(active, [](const Snippet &s) { return s.useCount > 0; });
        std::stable_sort(
            used.begin(), used.end(), [](const Snippet &a, const Snippet &b) { return a.useCount > b.useCount; });
        return firstOnly(std::move(used));
    }
    case SidebarItem::Kind::Unused:
        return keep(active, [](const Snippet &s) { return s.useCount == 0; });
    case SidebarItem::Kind::RecentlyDeleted: {
        QList<Snippet> deleted = keep(all, [](const Snippet &s) { return s.isDeleted(); });
        std::stable_sort(deleted.begin(), deleted.end(),
            [](const Snippet &a, const Snippet &b) { return newerFirst(a.deletedAt, b.deletedAt); });
        return deleted;
    }
    }
    return active;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether the field, lower-cased, holds the lower-cased query. Most fields
// are plain ASCII, whose lower case is ASCII again: such a field cannot hold
// a query with other characters, and is searched without a lower-cased copy.
bool holds(const QString &field, const QString &loweredQuery, bool isAsciiQuery)
{
    if (!isAscii(field))
        return UnicodeText::toLower(field).contains(loweredQuery, Qt::CaseSensitive);
    return isAsciiQuery && field.contains(loweredQuery, Qt::CaseInsensitive);
}

bool matches(const Snippet &snippet, const QString &loweredQuery, bool isAsciiQuery)
{
    const auto has = [&](const QString &field) { return holds(field, loweredQuery, isAsciiQuery); };
    // The title is the label whenever there is one.
    const QString title = snippet.displayTitle();
    return has(snippet.abbreviation) || has(snippet.label) || (title != snippet.label && has(title))
        || has(snippet.content);
}

void sortBy(QList<Snippet> &list, SnippetSortOrder order, const LocaleTextOrder &textOrder)
{
    switch (order) {
    case SnippetSortOrder::Name: {
        // Titles are worked out once, not at every comparison.
        QList<std::pair<QString, qsizetype>> keyed;
        keyed.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            keyed.append({list[i].displayTitle(), i});
        std::stable_sort(
            keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return textOrder.less(a.first, b.first); });
        QList<Snippet> sorted;
        sorted.reserve(list.size());
        for (const auto &entry : keyed)
            sorted.append(std::move(list[entry.second]));
        list = std::move(sorted);
        return;
    }
    case SnippetSortOrder::Abbreviation:
        std::stable_sort(list.begin(), list.end(),
            [&](const Snippet &a, const Snippet &b) { return textOrder.less(a.abbreviation, b.abbreviation); });
        return;
    case SnippetSortOrder::DateModified:
        std::stable_sort(
            list.begin(), list.end(), [](const Snippet &a, const Snippet &b) { return a.modifiedAt > b.modifiedAt; });
        return;
    case SnippetSortOrder::UseCount:
        std::stable_sort(
            list.begin(), list.end(), [](const Snippet &a, const Snippet &b) { return a.useCount > b.useCount; });
        return;
    }
}

} // namespace

std::optional<SidebarItem> validatedSidebarItem(
    const std::optional<SidebarItem> &item, const QList<SnippetGroup> &groups)
{
    if (!item || !item->isGroup())
        return item;
    const bool exists
        = std::any_of(groups.begin(), groups.end(), [&](const SnippetGroup &g) { return g.id == item->groupId; });
    return exists ? item : SidebarItem::allSnippets();
}

QList<SnippetGroup> sortedGroups(QList<SnippetGroup> groups)
{
    std::stable_sort(groups.begin(), groups.end(),
        [](const SnippetGroup &a, const SnippetGroup &b) { return a.sortOrder < b.sortOrder; });
    return groups;
}

SnippetListContents compute(const QList<Snippet> &snippets, const QList<SnippetGroup> &sortedGroups,
    const QString &searchText, const std::optional<SidebarItem> &item, SnippetSortOrder order,
    const LocaleTextOrder &textOrder)
{
    QList<Snippet> active;
    active.reserve(snippets.size());
    std::copy_if(
        snippets.begin(), snippets.end(), std::back_inserter(active), [](const Snippet &s) { return !s.isDeleted(); });

    QList<Snippet> shown = baseList(snippets, active, item);
    if (!searchText.isEmpty()) {
        const QString lowered = UnicodeText::toLower(searchText);
        const bool isAsciiQuery = isAscii(lowered);
        shown.removeIf([&](const Snippet &s) { return !matches(s, lowered, isAsciiQuery); });
    }
    sortBy(shown, order, textOrder);

    SnippetListContents contents;
    contents.displayedSnippets = std::move(shown);
    contents.groups = sortedGroups;
    qsizetype used = 0;
    qsizetype recentlyUsed = 0;
    for (const Snippet &snippet : active) {
        if (snippet.useCount > 0)
            ++used;
        else if (snippet.useCount == 0)
            ++contents.unusedCount;
        if (snippet.lastUsedAt)
            ++recentlyUsed;
        if (snippet.groupId)
            ++contents.groupCounts[*snippet.groupId];
    }
    contents.totalSnippetCount = active.size();
    contents.mostUsedCount = std::min(used, topListLimit);
    contents.recentlyUsedCount = std::min(recentlyUsed, topListLimit);
    contents.recentlyDeletedCount = snippets.size() - active.size();
    return contents;
}

} // namespace SnippetListQuery
