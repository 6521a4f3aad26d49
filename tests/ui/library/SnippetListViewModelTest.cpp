#include "LibraryFixture.h"

#include "testsupport/QtPrinters.h"
#include "testsupport/TimersDue.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using SnippetFixtures::group;
using SnippetFixtures::snippet;

class SnippetListViewModelTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        work = group(QStringLiteral("Work"));
        work.sortOrder = 0;
        home = group(QStringLiteral("Home"));
        home.sortOrder = 5;
        Snippet b = snippet(QStringLiteral(";b"));
        b.label = QStringLiteral("Beta");
        b.groupId = work.id;
        Snippet a = snippet(QStringLiteral(";a"));
        a.label = QStringLiteral("Alpha");
        Snippet gone = snippet(QStringLiteral(";gone"));
        gone.deletedAt = QDateTime::currentDateTimeUtc();
        loadLibrary({b, a, gone}, {home, work});
        makeViewModel();
    }

    // The recomputes that `action` causes, counted once every timer due
    // within `delay` has fired and the turns it queued have run.
    int countRecomputesDuring(const std::function<void()> &action, std::chrono::milliseconds delay)
    {
        int seen = 0;
        const auto connection
            = QObject::connect(viewModel.get(), &SnippetListViewModel::contentsChanged, [&] { ++seen; });
        action();
        waitPastTimersDue(delay);
        QCoreApplication::sendPostedEvents();
        QObject::disconnect(connection);
        return seen;
    }

    SnippetGroup work;
    SnippetGroup home;
};

TEST_F(SnippetListViewModelTest, FirstRecomputeHappensBeforeAnyEventLoopTurn)
{
    EXPECT_EQ(shownAbbreviations(), (QStringList {";a", ";b"}));
    ASSERT_EQ(viewModel->groups().size(), 2);
    EXPECT_EQ(viewModel->groups()[0].name, u"Work");
    EXPECT_EQ(viewModel->totalSnippetCount(), 2);
    EXPECT_EQ(viewModel->recentlyDeletedCount(), 1);
    EXPECT_EQ(viewModel->groupCount(work.id), 1);
    EXPECT_EQ(viewModel->groupCount(home.id), 0);
}

TEST_F(SnippetListViewModelTest, SearchWaitsForTheDebounceAndDropsAnUnchangedText)
{
    EXPECT_EQ(countRecomputesDuring(
                  [&] {
                      viewModel->setSearchText(QStringLiteral("x"));
                      viewModel->setSearchText(QString());
                  },
                  searchDebounce),
        0)
        << "typing and deleting a character within the debounce recomputes nothing";

    viewModel->setSearchText(QStringLiteral("ALPHA"));
    EXPECT_EQ(shownAbbreviations(), (QStringList {";a", ";b"})) << "not before the debounce";
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), (QStringList {";a"}));
}

TEST_F(SnippetListViewModelTest, ChoicesRecomputeOncePerTurnEvenWhenUnchanged)
{
    EXPECT_EQ(countRecomputesDuring(
                  [&] {
                      viewModel->setSortOrder(SnippetSortOrder::Name);
                      viewModel->setSelectedSidebarItem(SidebarItem::allSnippets());
                  },
                  std::chrono::milliseconds(0)),
        1);
    viewModel->setSelectedSidebarItem(SidebarItem::mostUsed());
    EXPECT_EQ(shownAbbreviations(), (QStringList {";a", ";b"})) << "outputs change one turn later";
    ASSERT_TRUE(recomputed());
    EXPECT_TRUE(viewModel->displayedSnippets().isEmpty());
}

// A view, and an edit of its one row that takes the row out of the view.
struct EditLeavingTheView
{
    const char *name;
    std::function<SidebarItem(const SnippetGroup &work)> item;
    QString search;
    std::function<void(SnippetStore &, Snippet edited)> edit;
};

class EditedRowTest : public SnippetListViewModelTest, public testing::WithParamInterface<EditLeavingTheView>
{ };

// Typing into the editor must not take the row from under it; a change of the
// view still does.
TEST_P(EditedRowTest, TheEditedRowStaysUntilTheViewChanges)
{
    viewModel->setSelectedSidebarItem(GetParam().item(work));
    viewModel->setSearchText(GetParam().search);
    ASSERT_TRUE(waitUntil([&] { return shownAbbreviations() == QStringList {";b"}; }));
    const Snippet edited = viewModel->displayedSnippets().first();
    viewModel->setEditedSnippet(edited.id);

    GetParam().edit(*store, edited);
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), QStringList {";b"});
    EXPECT_EQ(viewModel->displayedSnippets().first(), *store->snippet(edited.id)) << "as stored now";
    store->updateSnippet(*store->snippet(edited.id), false, false);
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), QStringList {";b"}) << "for every later edit too";

    viewModel->setEditedSnippet(std::nullopt);
    ASSERT_TRUE(recomputed());
    EXPECT_TRUE(viewModel->displayedSnippets().isEmpty()) << "closing the editor lets it go";
}

INSTANTIATE_TEST_SUITE_P(Views, EditedRowTest,
    testing::Values(EditLeavingTheView {"search", [](const SnippetGroup &) { return SidebarItem::allSnippets(); },
                        QStringLiteral("beta"),
                        [](SnippetStore &library, Snippet edited) {
                            edited.label = QStringLiteral("Gamma");
                            library.updateSnippet(edited, false, false);
                        }},
        EditLeavingTheView {"unused", [](const SnippetGroup &) { return SidebarItem::unused(); }, QStringLiteral(";b"),
            [](SnippetStore &library, const Snippet &edited) { library.recordUsage(edited); }},
        EditLeavingTheView {"group", [](const SnippetGroup &work) { return SidebarItem::group(work.id); }, QString(),
            [](SnippetStore &library, Snippet edited) {
                edited.groupId.reset();
                library.updateSnippet(edited, false, false);
            }}),
    [](const testing::TestParamInfo<EditLeavingTheView> &info) { return std::string(info.param.name); });

TEST_F(SnippetListViewModelTest, ADeletionOrAChangeOfTheViewLetsTheEditedRowGo)
{
    viewModel->setSearchText(QStringLiteral("beta"));
    ASSERT_TRUE(waitUntil([&] { return shownAbbreviations() == QStringList {";b"}; }));
    const Snippet beta = viewModel->displayedSnippets().first();
    viewModel->setEditedSnippet(beta.id);
    store->moveToRecentlyDeleted(beta.id);
    ASSERT_TRUE(recomputed());
    EXPECT_TRUE(viewModel->displayedSnippets().isEmpty());

    store->restoreFromRecentlyDeleted(beta.id);
    ASSERT_TRUE(recomputed());
    Snippet renamed = *store->snippet(beta.id);
    renamed.label = QStringLiteral("Gamma");
    store->updateSnippet(renamed, false, false);
    ASSERT_TRUE(recomputed());
    ASSERT_EQ(shownAbbreviations(), QStringList {";b"});
    viewModel->setSortOrder(SnippetSortOrder::Abbreviation);
    ASSERT_TRUE(recomputed());
    EXPECT_TRUE(viewModel->displayedSnippets().isEmpty());
}

TEST_F(SnippetListViewModelTest, DeletingTheSelectedGroupSelectsAllSnippets)
{
    viewModel->setSelectedSidebarItem(SidebarItem::group(work.id));
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), (QStringList {";b"}));
    viewModel->deleteGroup(work);
    EXPECT_EQ(viewModel->selectedSidebarItem(), SidebarItem::allSnippets());
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), (QStringList {";a", ";b"}));
    EXPECT_EQ(viewModel->groups().size(), 1);
}

TEST_F(SnippetListViewModelTest, AGroupThatDisappearsElsewhereLeavesTheSelection)
{
    viewModel->setSelectedSidebarItem(SidebarItem::group(home.id));
    ASSERT_TRUE(recomputed());
    store->deleteGroup(home.id, false);
    ASSERT_TRUE(waitUntil([&] { return viewModel->selectedSidebarItem() == SidebarItem::allSnippets(); }));
    EXPECT_TRUE(waitUntil([&] { return shownAbbreviations() == QStringList {";a", ";b"}; }));
}

TEST_F(SnippetListViewModelTest, NewSnippetsGoIntoTheSelectedGroupOnly)
{
    viewModel->setSelectedSidebarItem(SidebarItem::recentlyUsed());
    const Snippet loose = viewModel->createNewSnippet();
    EXPECT_FALSE(loose.groupId);
    EXPECT_TRUE(loose.abbreviation.isEmpty());
    EXPECT_TRUE(loose.isEnabled);
    ASSERT_TRUE(recomputed());
    EXPECT_TRUE(viewModel->displayedSnippets().isEmpty());

    viewModel->setSelectedSidebarItem(SidebarItem::group(work.id));
    const Snippet filed = viewModel->createNewSnippet();
    EXPECT_EQ(filed.groupId, work.id);
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(shownAbbreviations(), (QStringList {";b", ""}));
    EXPECT_EQ(viewModel->displayedSnippets().last().displayTitle(), u"Untitled Snippet");
}

TEST_F(SnippetListViewModelTest, NewGroupIsListedLastEvenAfterGapsInTheOrder)
{
    viewModel->createGroup(QStringLiteral("New"), std::nullopt);
    ASSERT_TRUE(recomputed());
    ASSERT_EQ(viewModel->groups().size(), 3);
    EXPECT_EQ(viewModel->groups().last().name, u"New");
    EXPECT_EQ(viewModel->groups().last().sortOrder, 6) << "one more than the highest order, 5";
}

TEST_F(SnippetListViewModelTest, MovesOnlyLiveSnippetsNamedByTheirIds)
{
    const Snippet a = store->snippets()[1];
    const Snippet gone = store->snippets()[2];
    EXPECT_FALSE(viewModel->moveSnippets({QStringLiteral("hello"), gone.id.toString(QUuid::WithoutBraces)}, work.id));
    EXPECT_FALSE(store->snippet(gone.id)->groupId);

    EXPECT_TRUE(viewModel->moveSnippets(
        {gone.id.toString(QUuid::WithoutBraces).toUpper(), a.id.toString(QUuid::WithoutBraces).toUpper()}, work.id));
    EXPECT_EQ(store->snippet(a.id)->groupId, work.id);
    EXPECT_TRUE(viewModel->moveSnippets({a.id.toString(QUuid::WithoutBraces)}, std::nullopt));
    EXPECT_FALSE(store->snippet(a.id)->groupId);
}

TEST_F(SnippetListViewModelTest, CurrentSnippetIsTheStoresCopyElseTheOneGiven)
{
    Snippet stale = store->snippets()[0];
    Snippet changed = stale;
    changed.content = QStringLiteral("new content");
    store->updateSnippet(changed, false, false);
    EXPECT_EQ(viewModel->currentSnippet(stale).content, u"new content");
    const Snippet unknown = snippet(QStringLiteral(";unknown"));
    EXPECT_EQ(viewModel->currentSnippet(unknown).abbreviation, u";unknown");
    EXPECT_FALSE(viewModel->isViewingRecentlyDeleted());
    viewModel->setSelectedSidebarItem(SidebarItem::recentlyDeleted());
    EXPECT_TRUE(viewModel->isViewingRecentlyDeleted());
}

} // namespace
