#include "ui/library/SnippetListQuery.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using SnippetFixtures::fixedTime;

// A snippet described by what the list looks at; minutes are after nine.
struct Entry
{
    QString abbreviation;
    QString label;
    QString content = QStringLiteral("text");
    qint64 useCount = 0;
    std::optional<int> lastUsedMinute {};
    std::optional<int> deletedMinute {};
    int modifiedMinute = 0;
    bool inWork = false;
    bool inSubgroup = false;
};

struct Library
{
    SnippetGroup work = SnippetFixtures::group(QStringLiteral("Work"));
    SnippetGroup sub = SnippetFixtures::group(QStringLiteral("Sub"), work.id);
    QList<Snippet> snippets;

    explicit Library(const QList<Entry> &entries)
    {
        for (const Entry &entry : entries) {
            Snippet s = SnippetFixtures::snippet(entry.abbreviation, entry.content);
            s.label = entry.label;
            s.useCount = entry.useCount;
            if (entry.lastUsedMinute)
                s.lastUsedAt = fixedTime(*entry.lastUsedMinute);
            if (entry.deletedMinute)
                s.deletedAt = fixedTime(*entry.deletedMinute);
            s.modifiedAt = fixedTime(entry.modifiedMinute);
            if (entry.inWork)
                s.groupId = work.id;
            if (entry.inSubgroup)
                s.groupId = sub.id;
            snippets << s;
        }
    }
};

QList<Entry> numbered(int count, const std::function<void(Entry &, int)> &adjust)
{
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        Entry entry {QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')), {}};
        adjust(entry, i);
        entries << entry;
    }
    return entries;
}

QStringList shown(const Library &library, const QString &search, std::optional<SidebarItem> item,
    SnippetSortOrder order = SnippetSortOrder::Name)
{
    static const LocaleTextOrder textOrder;
    const auto groups = SnippetListQuery::sortedGroups({library.work, library.sub});
    return SnippetFixtures::abbreviations(
        SnippetListQuery::compute(library.snippets, groups, search, item, order, textOrder).displayedSnippets);
}

struct ListCase
{
    const char *name;
    QList<Entry> entries;
    QString search;
    std::optional<SidebarItem> item; // a Group item means the group Work
    SnippetSortOrder order;
    QStringList expected;
};

class ListContents : public ::testing::TestWithParam<ListCase>
{ };

TEST_P(ListContents, FollowTheItemTheSearchAndTheOrder)
{
    const Library library(GetParam().entries);
    std::optional<SidebarItem> item = GetParam().item;
    if (item && item->isGroup())
        item = SidebarItem::group(library.work.id);
    EXPECT_EQ(shown(library, GetParam().search, item, GetParam().order), GetParam().expected);
}

const Entry deletedOne {QStringLiteral(";gone"), QStringLiteral("Gone"), QStringLiteral("text"), 5, 3, 1};

INSTANTIATE_TEST_SUITE_P(SnippetListQuery, ListContents,
    ::testing::Values(ListCase {"AllByTitleWithoutDeleted",
                          {{";b", QStringLiteral("Beta")}, deletedOne, {";a", QStringLiteral("alpha")}}, {},
                          SidebarItem::allSnippets(), SnippetSortOrder::Name, {";a", ";b"}},
        ListCase {"NoItemIsAll", {{";b", {}}, {";a", {}}}, {}, std::nullopt, SnippetSortOrder::Name, {";a", ";b"}},
        ListCase {"GroupShowsOnlyDirectMembers",
            {{";w", {}, {}, 0, {}, {}, 0, true}, {";s", {}, {}, 0, {}, {}, 0, false, true}, {";x", {}}}, {},
            SidebarItem::group({}), SnippetSortOrder::Name, {";w"}},
        ListCase {"RecentlyUsedKeepsTheTwentyLatestThenSortsByName",
            numbered(25, [](Entry &e, int i) { e.lastUsedMinute = i; }), {}, SidebarItem::recentlyUsed(),
            SnippetSortOrder::Name,
            {"a05", "a06", "a07", "a08", "a09", "a10", "a11", "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19",
                "a20", "a21", "a22", "a23", "a24"}},
        ListCase {"MostUsedTiesAtTheCutGoToTheFirstInTheStore",
            numbered(22, [](Entry &e, int i) { e.useCount = i < 18 ? 10 : 1; }), {}, SidebarItem::mostUsed(),
            SnippetSortOrder::UseCount,
            {"a00", "a01", "a02", "a03", "a04", "a05", "a06", "a07", "a08", "a09", "a10", "a11", "a12", "a13", "a14",
                "a15", "a16", "a17", "a18", "a19"}},
        ListCase {"UnusedOnlyNeverUsed", {{";u", {}}, {";v", {}, {}, 2}}, {}, SidebarItem::unused(),
            SnippetSortOrder::Name, {";u"}},
        ListCase {"RecentlyDeletedFollowsTheOrderLastDeletedFirstAmongEquals",
            {{";x", QStringLiteral("Same"), {}, 0, {}, 1}, {";y", QStringLiteral("same"), {}, 0, {}, 9},
                {";a", QStringLiteral("Apple"), {}, 0, {}, 5}, {";live", {}}},
            {}, SidebarItem::recentlyDeleted(), SnippetSortOrder::Name, {";a", ";y", ";x"}},
        ListCase {"SearchIgnoresCaseOfContent",
            {{";one", {}, QStringLiteral("xabcx")}, {";two", {}, QStringLiteral("nothing")}}, QStringLiteral("AbC"),
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";one"}},
        ListCase {"SearchKeepsAccentsApart", {{";c", {}, QStringLiteral("café")}}, QStringLiteral("cafe"),
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {}},
        ListCase {"SearchFindsUnicodeUpperCaseInAnyField",
            {{";gr", QStringLiteral("Viele GRÜSSE")}, {";de", {}, QStringLiteral("GRÜẞE an alle")},
                {";en", {}, QStringLiteral("gruesse")}},
            QStringLiteral("grüß"), SidebarItem::allSnippets(), SnippetSortOrder::Name, {";de"}},
        ListCase {"SearchOfALetterThatLowersToPlainTextFindsPlainText",
            {{";a", {}, QStringLiteral("OK")}, {";b", {}, QStringLiteral("no")}}, QStringLiteral("\u212A"),
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";a"}},
        ListCase {"SearchOfASpaceIsNotTrimmed",
            {{";a", {}, QStringLiteral("nospace")}, {";b", {}, QStringLiteral("has space")}}, QStringLiteral(" "),
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";b"}},
        ListCase {"SearchLooksAtLabelAndAbbreviationButNotTags",
            {{";sig", QStringLiteral("Signature")}, {";x", QStringLiteral("Other")}}, QStringLiteral("SIGN"),
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";sig"}},
        ListCase {"NameUsesAbbreviationWithoutLabelAndDigitsAsCharacters",
            {{"item 2", {}}, {"Zed", {}}, {"item 10", {}}}, {}, SidebarItem::allSnippets(), SnippetSortOrder::Name,
            {"item 10", "item 2", "Zed"}},
        ListCase {"TitlesDifferingInCaseKeepTheirOrder",
            {{";1", QStringLiteral("same")}, {";2", QStringLiteral("Same")}, {";3", QStringLiteral("SAME")}}, {},
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";1", ";2", ";3"}},
        ListCase {"AccentsCountInTheNameOrder", {{";2", QStringLiteral("côte")}, {";1", QStringLiteral("cote")}}, {},
            SidebarItem::allSnippets(), SnippetSortOrder::Name, {";1", ";2"}},
        ListCase {"AbbreviationOrder", {{";b", QStringLiteral("A")}, {";a", QStringLiteral("B")}}, {},
            SidebarItem::allSnippets(), SnippetSortOrder::Abbreviation, {";a", ";b"}},
        ListCase {"DateModifiedNewestFirst",
            {{";old", {}, {}, 0, {}, {}, 1}, {";new", {}, {}, 0, {}, {}, 9}, {";mid", {}, {}, 0, {}, {}, 5}}, {},
            SidebarItem::allSnippets(), SnippetSortOrder::DateModified, {";new", ";mid", ";old"}},
        ListCase {"UseCountHighestFirstUnusedKeepTheirOrder",
            {{";z", {}}, {";top", {}, {}, 9}, {";a", {}}, {";mid", {}, {}, 3}}, {}, SidebarItem::allSnippets(),
            SnippetSortOrder::UseCount, {";top", ";mid", ";z", ";a"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SnippetListQuery, CountsIgnoreTheViewAndCountDirectMembersOnly)
{
    QList<Entry> entries = numbered(25, [](Entry &e, int i) {
        e.useCount = i < 22 ? 1 : 0;
        if (i < 21)
            e.lastUsedMinute = i;
        e.inWork = i == 0;
        e.inSubgroup = i == 1 || i == 2;
    });
    entries << deletedOne;
    const Library library(entries);
    static const LocaleTextOrder textOrder;
    const auto contents = SnippetListQuery::compute(library.snippets, {library.work, library.sub},
        QStringLiteral("no such text"), SidebarItem::unused(), SnippetSortOrder::UseCount, textOrder);
    EXPECT_TRUE(contents.displayedSnippets.isEmpty());
    EXPECT_EQ(contents.totalSnippetCount, 25);
    EXPECT_EQ(contents.mostUsedCount, 20);
    EXPECT_EQ(contents.recentlyUsedCount, 20);
    EXPECT_EQ(contents.unusedCount, 3);
    EXPECT_EQ(contents.recentlyDeletedCount, 1);
    EXPECT_EQ(contents.groupCounts.value(library.work.id), 1);
    EXPECT_EQ(contents.groupCounts.value(library.sub.id), 2);
    EXPECT_EQ(contents.groupCounts.size(), 2) << "no entry for groups without members";
}

TEST(SnippetListQuery, GroupsSortStablyAndAMissingGroupFallsBackToAll)
{
    SnippetGroup a = SnippetFixtures::group(QStringLiteral("A"));
    SnippetGroup b = SnippetFixtures::group(QStringLiteral("B"));
    SnippetGroup c = SnippetFixtures::group(QStringLiteral("C"));
    a.sortOrder = 2;
    b.sortOrder = 1;
    c.sortOrder = 1;
    const auto sorted = SnippetListQuery::sortedGroups({a, b, c});
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].name, u"B");
    EXPECT_EQ(sorted[1].name, u"C");
    EXPECT_EQ(sorted[2].name, u"A");

    EXPECT_EQ(SnippetListQuery::validatedSidebarItem(SidebarItem::group(a.id), sorted), SidebarItem::group(a.id));
    EXPECT_EQ(SnippetListQuery::validatedSidebarItem(SidebarItem::group(QUuid::createUuid()), sorted),
        SidebarItem::allSnippets());
    EXPECT_EQ(SnippetListQuery::validatedSidebarItem(std::nullopt, sorted), std::nullopt);
}

TEST(SnippetListQuery, SortOrdersReadOnlyTheirOwnRawValues)
{
    EXPECT_EQ(allCases<SnippetSortOrder>().size(), 4);
    for (const SnippetSortOrder order : allCases<SnippetSortOrder>())
        EXPECT_EQ(fromRawValue<SnippetSortOrder>(rawValue(order)), order);
    EXPECT_EQ(rawValue(SnippetSortOrder::DateModified), u"dateModified");
    EXPECT_EQ(fromRawValue<SnippetSortOrder>(u"Name"), std::nullopt);
    EXPECT_EQ(fromRawValue<SnippetSortOrder>(u""), std::nullopt);
}

} // namespace
