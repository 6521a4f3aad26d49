#include "ui/panels/MenuBarSnapshotBuilder.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LoadedLibraryStores.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <functional>
#include <memory>

namespace {

struct Library
{
    QList<Snippet> snippets;
    QList<SnippetGroup> groups;
};

// A snippet whose display title is its abbreviation unless a label is given.
Snippet item(const QString &abbreviation, const SnippetGroup *group = nullptr, const QString &label = {})
{
    Snippet snippet = SnippetFixtures::snippet(abbreviation);
    snippet.label = label;
    if (group)
        snippet.groupId = group->id;
    return snippet;
}

Snippet deleted(Snippet snippet)
{
    snippet.deletedAt = SnippetFixtures::fixedTime(5);
    return snippet;
}

Snippet used(Snippet snippet)
{
    snippet.lastUsedAt = SnippetFixtures::fixedTime(7);
    return snippet;
}

SnippetGroup ordered(const QString &name, qint64 sortOrder, std::optional<QUuid> parentId = std::nullopt)
{
    SnippetGroup group = SnippetFixtures::group(name, parentId);
    group.sortOrder = sortOrder;
    return group;
}

// The builder over what a real store holds after loading the library.
class MenuBarSnapshotBuilderTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        library.reset();
        IsolatedDataTest::TearDown();
    }

    void load(const Library &contents)
    {
        library = std::make_unique<LoadedLibraryStores>(contents.snippets, contents.groups);
        ASSERT_TRUE(library->loaded);
    }

    MenuBarSnapshot build() const
    {
        return MenuBarSnapshotBuilder::build(library->store->snippets(), library->store->groups());
    }

    // "Group: abbreviation, ..." per section; "-" names the ungrouped one.
    static QStringList sections(const MenuBarSnapshot &snapshot)
    {
        QStringList result;
        for (const GroupedSnippets &section : snapshot.snippetsByGroup)
            result << (section.group ? section.group->name : u"-"_qs) + u": "_qs
                    + SnippetFixtures::abbreviations(section.snippets).join(u", "_qs);
        return result;
    }

    std::unique_ptr<LoadedLibraryStores> library;
};

struct BuildCase
{
    const char *name;
    std::function<Library()> library;
    QStringList sections;
    bool hasActiveSnippets;
    bool hasRecentlyUsed;
};

class MenuBarSnapshotBuild : public MenuBarSnapshotBuilderTest, public ::testing::WithParamInterface<BuildCase>
{ };

TEST_P(MenuBarSnapshotBuild, SectionsAndFlags)
{
    load(GetParam().library());
    const MenuBarSnapshot snapshot = build();
    EXPECT_EQ(sections(snapshot), GetParam().sections);
    EXPECT_EQ(snapshot.hasActiveSnippets, GetParam().hasActiveSnippets);
    EXPECT_EQ(snapshot.hasRecentlyUsed, GetParam().hasRecentlyUsed);
}

INSTANTIATE_TEST_SUITE_P(Libraries, MenuBarSnapshotBuild,
    ::testing::Values(BuildCase {"empty",
                          [] {
                              return Library {{}, {}};
                          },
                          {}, false, false},
        // A deleted snippet's last use makes nothing recently used.
        BuildCase {"onlyDeleted",
            [] {
                return Library {{deleted(used(item(u"a"_qs)))}, {}};
            },
            {}, false, false},
        BuildCase {"allUngrouped",
            [] {
                return Library {{item(u"b"_qs), used(item(u"a"_qs))}, {}};
            },
            {u"-: a, b"_qs}, true, true},
        BuildCase {"ungroupedFirstThenBySortOrder",
            [] {
                const SnippetGroup late = ordered(u"Late"_qs, 2), early = ordered(u"Early"_qs, 1);
                return Library {{item(u"l"_qs, &late), item(u"e"_qs, &early), item(u"u"_qs)}, {late, early}};
            },
            {u"-: u"_qs, u"Early: e"_qs, u"Late: l"_qs}, true, false},
        BuildCase {"groupsWithoutLiveSnippetsHaveNoSection",
            [] {
                const SnippetGroup empty = ordered(u"Empty"_qs, 0), gone = ordered(u"Gone"_qs, 1),
                                   kept = ordered(u"Kept"_qs, 2);
                return Library {{deleted(item(u"g"_qs, &gone)), item(u"k"_qs, &kept)}, {empty, gone, kept}};
            },
            {u"Kept: k"_qs}, true, false},
        BuildCase {"equalSortOrdersKeepArrayOrder",
            [] {
                const SnippetGroup second = ordered(u"Second"_qs, 3), first = ordered(u"First"_qs, 3);
                return Library {{item(u"s"_qs, &second), item(u"f"_qs, &first)}, {first, second}};
            },
            {u"First: f"_qs, u"Second: s"_qs}, true, false},
        // Groups are flat: a child placed by its own order, holding only its own snippets.
        BuildCase {"nestedGroupBeforeItsParent",
            [] {
                const SnippetGroup parent = ordered(u"Parent"_qs, 5), child = ordered(u"Child"_qs, 1, parent.id);
                return Library {{item(u"p"_qs, &parent), item(u"c"_qs, &child)}, {parent, child}};
            },
            {u"Child: c"_qs, u"Parent: p"_qs}, true, false},
        BuildCase {"disabledGroupAndSnippetStay",
            [] {
                SnippetGroup off = ordered(u"Off"_qs, 0);
                off.isEnabled = false;
                Snippet snippet = item(u"x"_qs, &off);
                snippet.isEnabled = false;
                return Library {{snippet}, {off}};
            },
            {u"Off: x"_qs}, true, false},
        // A group lost with an unreadable groups file hides none of its snippets.
        BuildCase {"missingGroupCountsAsUngrouped",
            [] {
                const SnippetGroup missing = ordered(u"Missing"_qs, 0);
                return Library {{used(item(u"m"_qs, &missing)), item(u"u"_qs)}, {}};
            },
            {u"-: m, u"_qs}, true, true},
        // Code points of composed text: upper before lower case, "é" (composed
        // from e + U+0301) after "f", U+1D49C after U+FF21; equal titles keep
        // store order.
        BuildCase {"titlesByCodePoint",
            [] {
                return Library {{item(u"beta"_qs), item(u"Alpha"_qs), item(u"alpha"_qs), item(u"Beta"_qs),
                                    item(u"\U0001D49C"_qs), item(u"\uFF21"_qs), item(u"e\u0301x"_qs), item(u"f"_qs),
                                    item(u"tie2"_qs, nullptr, u"Same"_qs), item(u"tie1"_qs, nullptr, u"Same"_qs)},
                    {}};
            },
            {u"-: Alpha, Beta, tie2, tie1, alpha, beta, f, e\u0301x, \uFF21, \U0001D49C"_qs}, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GroupedSnippets, IdentityAndEqualityFollowIdsOnly)
{
    SnippetGroup group = SnippetFixtures::group(u"Work"_qs);
    group.id = QUuid(u"{0a1b2c3d-0000-4000-8000-00000000abcd}"_qs);
    const Snippet a = item(u"a"_qs), b = item(u"b"_qs);
    const GroupedSnippets section {group, {a, b}};
    EXPECT_EQ(section.id(), u"0A1B2C3D-0000-4000-8000-00000000ABCD"_qs);
    EXPECT_EQ((GroupedSnippets {std::nullopt, {a}}).id(), u"__ungrouped__"_qs);

    SnippetGroup renamed = group;
    renamed.name = u"Other"_qs;
    Snippet relabelled = a;
    relabelled.label = u"New"_qs;
    EXPECT_EQ(section, (GroupedSnippets {renamed, {relabelled, b}}));
    EXPECT_NE(section, (GroupedSnippets {group, {b, a}}));
    EXPECT_NE(section, (GroupedSnippets {group, {a}}));
    EXPECT_NE(section, (GroupedSnippets {std::nullopt, {a, b}}));
    EXPECT_EQ((GroupedSnippets {std::nullopt, {}}), (GroupedSnippets {std::nullopt, {}}));
}

TEST(MenuBarFingerprints, WriteTheListedFieldsUnescaped)
{
    Snippet snippet = item(u"a|b"_qs, nullptr, u"Label"_qs);
    snippet.id = QUuid(u"{00000000-0000-4000-8000-0000000000ff}"_qs);
    snippet.contentType = ContentType::JavaScript;
    snippet.useCount = 3;
    snippet.lastUsedAt = SnippetFixtures::fixedTime().addMSecs(5);
    EXPECT_EQ(MenuBarSnapshotBuilder::snippetFingerprint(snippet),
        u"00000000-0000-4000-8000-0000000000FF|a|b|Label|javaScript||true||3|760006800.005|760006800"_qs);

    SnippetGroup group = SnippetFixtures::group(u"G"_qs, snippet.id);
    group.id = QUuid(u"{00000000-0000-4000-8000-000000000001}"_qs);
    group.sortOrder = -2;
    EXPECT_EQ(MenuBarSnapshotBuilder::groupsFingerprint({group, group}),
        u"00000000-0000-4000-8000-000000000001|G|00000000-0000-4000-8000-0000000000FF|-2|760006800||"
        "00000000-0000-4000-8000-000000000001|G|00000000-0000-4000-8000-0000000000FF|-2|760006800"_qs);
    EXPECT_EQ(MenuBarSnapshotBuilder::snippetsFingerprint({}), QString());
    EXPECT_EQ(MenuBarSnapshotBuilder::groupsFingerprint({}), QString());
}

struct FingerprintCase
{
    const char *name;
    std::function<void(SnippetStore &, Snippet, SnippetGroup)> change;
    bool snippetsChange;
    bool groupsChange;
};

class MenuBarFingerprintChange : public MenuBarSnapshotBuilderTest,
                                 public ::testing::WithParamInterface<FingerprintCase>
{ };

// Only what the menu shows or sorts by counts; the store's own writes
// (usage, preserved modification dates) decide what changes.
TEST_P(MenuBarFingerprintChange, FollowsOnlyTheListedFields)
{
    const SnippetGroup group = ordered(u"Work"_qs, 0);
    load(Library {{item(u"a"_qs, &group), item(u"b"_qs)}, {group}});
    SnippetStore &store = *library->store;
    const QString snippetsBefore = MenuBarSnapshotBuilder::snippetsFingerprint(store.snippets());
    const QString groupsBefore = MenuBarSnapshotBuilder::groupsFingerprint(store.groups());
    GetParam().change(store, store.snippets().constFirst(), store.groups().constFirst());
    EXPECT_EQ(
        MenuBarSnapshotBuilder::snippetsFingerprint(store.snippets()) != snippetsBefore, GetParam().snippetsChange);
    EXPECT_EQ(MenuBarSnapshotBuilder::groupsFingerprint(store.groups()) != groupsBefore, GetParam().groupsChange);
}

INSTANTIATE_TEST_SUITE_P(Changes, MenuBarFingerprintChange,
    ::testing::Values(FingerprintCase {"contentKeepingModifiedAt",
                          [](SnippetStore &store, Snippet snippet, SnippetGroup) {
                              snippet.content = u"changed"_qs;
                              snippet.tags = QStringList {u"tag"_qs};
                              store.updateSnippet(snippet, false, true);
                          },
                          false, false},
        FingerprintCase {"labelKeepingModifiedAt",
            [](SnippetStore &store, Snippet snippet, SnippetGroup) {
                snippet.label = u"Relabelled"_qs;
                store.updateSnippet(snippet, false, true);
            },
            true, false},
        FingerprintCase {"contentEdited",
            [](SnippetStore &store, Snippet snippet, SnippetGroup) {
                snippet.content = u"changed"_qs;
                store.updateSnippet(snippet, false, false);
            },
            true, false},
        FingerprintCase {"usageRecorded",
            [](SnippetStore &store, Snippet snippet, SnippetGroup) { store.recordUsage(snippet); }, true, false},
        FingerprintCase {"movedToRecentlyDeleted",
            [](SnippetStore &store, Snippet snippet, SnippetGroup) { store.moveToRecentlyDeleted(snippet.id); }, true,
            false},
        FingerprintCase {"groupDisabledKeepingModifiedAt",
            [](SnippetStore &store, Snippet, SnippetGroup group) {
                group.isEnabled = false;
                store.updateGroup(group, true);
            },
            false, false},
        FingerprintCase {"groupRenamedKeepingModifiedAt",
            [](SnippetStore &store, Snippet, SnippetGroup group) {
                group.name = u"Renamed"_qs;
                store.updateGroup(group, true);
            },
            false, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
