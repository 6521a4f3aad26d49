#pragma once

#include "model/RawEnum.h"
#include "model/Snippet.h"
#include "model/SnippetGroup.h"
#include "ui/library/SidebarItem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

// How the snippet list is ordered. Not persisted: every list starts by name.
enum class SnippetSortOrder { Name, Abbreviation, DateModified, UseCount };

template <> struct RawEnumCases<SnippetSortOrder>
{
    static constexpr std::array cases {RawCase {SnippetSortOrder::Name, "name"},
        RawCase {SnippetSortOrder::Abbreviation, "abbreviation"},
        RawCase {SnippetSortOrder::DateModified, "dateModified"}, RawCase {SnippetSortOrder::UseCount, "useCount"}};
};

// Orders texts in the user's locale ignoring case only: accents count and
// digits compare as characters. One collator, reused across recomputes.
class LocaleTextOrder final
{
public:
    LocaleTextOrder();
    ~LocaleTextOrder();

    bool less(const QString &a, const QString &b) const;

private:
    std::unique_ptr<icu::Collator> m_collator;
};

// What the sidebar and the list show for one library and one set of choices.
struct SnippetListContents
{
    QList<Snippet> displayedSnippets;
    // By sortOrder, ascending; equal values keep the store's order.
    QList<SnippetGroup> groups;
    qsizetype totalSnippetCount = 0;
    qsizetype recentlyUsedCount = 0; // at most 20
    qsizetype mostUsedCount = 0; // at most 20
    qsizetype unusedCount = 0;
    qsizetype recentlyDeletedCount = 0;
    // Direct members only; a group without one has no entry.
    QHash<QUuid, qsizetype> groupCounts;
};

namespace SnippetListQuery {

// The Recently Used and Most Used views show this many at most.
inline constexpr qsizetype topListLimit = 20;

// The item, or All Snippets when it names a group that is not in the list.
std::optional<SidebarItem> validatedSidebarItem(
    const std::optional<SidebarItem> &item, const QList<SnippetGroup> &groups);

// Filters the library for the item (already validated), narrows it by the
// search text (a plain substring of the root-locale lower-cased abbreviation,
// label, title or content) and sorts it stably by the order.
SnippetListContents compute(const QList<Snippet> &snippets, const QList<SnippetGroup> &sortedGroups,
    const QString &searchText, const std::optional<SidebarItem> &item, SnippetSortOrder order,
    const LocaleTextOrder &textOrder);

QList<SnippetGroup> sortedGroups(QList<SnippetGroup> groups);

} // namespace SnippetListQuery
