#include "QuickSearchFixture.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/RunTask.h"
#include "ui/panels/QuickSearchRanking.h"

#include <QSignalSpy>

#include <algorithm>
#include <random>

namespace {

using namespace std::chrono_literals;

class QuickSearchViewModelTest : public QuickSearchFixture
{ };

struct RankingCase
{
    const char *name;
    const char *query;
    QStringList expected;
};

class QuickSearchRankingTable : public QuickSearchViewModelTest, public ::testing::WithParamInterface<RankingCase>
{ };

// Abbreviation prefixes first, then title prefixes, then by title; content
// matches last; ties keep library order.
TEST_P(QuickSearchRankingTable, OrdersEveryMatchWithoutCuttingAny)
{
    load({titled(u"zz"_qs, u"Signature"_qs), titled(u"basic"_qs, u"Basic info"_qs, u"my sig here"_qs),
        titled(u"sig1"_qs, u"Zeta"_qs), titled(u";sig"_qs, u"Alpha"_qs), titled(u"sig2"_qs, u"Alpha"_qs),
        titled(u"cafe\u0301"_qs, u"Café"_qs), titled(u"e\u20dd"_qs, u"Circled"_qs), titled(u"ex"_qs, u"Zed"_qs)});
    model->setSearchText(QString::fromUtf8(GetParam().query));
    model->performSearch();
    EXPECT_EQ(shown(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Queries, QuickSearchRankingTable,
    ::testing::Values(RankingCase {"sig", "sig", {u"sig2"_qs, u"sig1"_qs, u"zz"_qs, u";sig"_qs, u"basic"_qs}},
        RankingCase {"upperCase", "SIG", {u"sig2"_qs, u"sig1"_qs, u"zz"_qs, u";sig"_qs, u"basic"_qs}},
        // Not trimmed: only the content " sig" matches, no abbreviation starts with it.
        RankingCase {"leadingSpaceIsKept", " sig", {u"basic"_qs}},
        // "é" typed precomposed finds the decomposed abbreviation.
        RankingCase {"composedAccent", "caf\u00e9", {u"cafe\u0301"_qs}},
        // A bare "e" is not the start of the character "e⃝".
        RankingCase {"wholeCharacters", "e", {u"ex"_qs, u"basic"_qs, u"e\u20dd"_qs, u"zz"_qs, u"sig1"_qs}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickSearchViewModelTest, AnEmptyQueryListsRecentUsesElseEverythingByTitle)
{
    load({titled(u"b"_qs, u"Banana"_qs), titled(u"a"_qs, u"apple"_qs), titled(u"c"_qs, u"Cherry"_qs)});
    EXPECT_EQ(shown(), QStringList({u"a"_qs, u"b"_qs, u"c"_qs})) << "case is ignored";
    EXPECT_TRUE(model->hasSnippets());

    QList<Snippet> used;
    for (int index = 0; index < 25; ++index) {
        Snippet snippet = titled(u"u%1"_qs.arg(index), u"Used"_qs);
        snippet.lastUsedAt = SnippetFixtures::fixedTime(index);
        used << snippet;
    }
    load(used);
    ASSERT_EQ(model->filteredSnippets().size(), 20);
    EXPECT_EQ(shown().first(), u"u24"_qs);
    EXPECT_EQ(shown().last(), u"u5"_qs);
}

TEST_F(QuickSearchViewModelTest, UnusableSnippetsNeverShowAndAnEmptyLibraryHasNone)
{
    SnippetGroup parent = SnippetFixtures::group(u"Off"_qs);
    parent.isEnabled = false;
    const SnippetGroup child = SnippetFixtures::group(u"Child"_qs, parent.id);
    Snippet nested = titled(u"sig-nested"_qs, u"Nested"_qs);
    nested.groupId = child.id;
    Snippet deleted = titled(u"sig-deleted"_qs, u"Deleted"_qs);
    deleted.deletedAt = SnippetFixtures::fixedTime();
    load({nested, deleted}, {parent, child});
    EXPECT_FALSE(model->hasSnippets());
    model->setSearchText(u"sig"_qs);
    model->performSearch();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(model->hasSnippets());
}

TEST_F(QuickSearchViewModelTest, TypingSearchesOnceAfterTheLastKeystrokeAndClearingAtOnce)
{
    load({titled(u"abc"_qs, u"Abc"_qs), titled(u"xyz"_qs, u"Xyz"_qs)});
    QSignalSpy searches(model.get(), &QuickSearchViewModel::filteredSnippetsChanged);
    model->selectIndex(1);
    model->updateSearchText(u"ab"_qs);
    EXPECT_EQ(model->selectedIndex(), 0) << "back to the first row before any result";
    model->updateSearchText(u"abc"_qs);
    EXPECT_EQ(shown(), QStringList({u"abc"_qs, u"xyz"_qs})) << "not yet searched";
    ASSERT_TRUE(waitUntil([this] { return !model->isSearchPending(); }));
    EXPECT_EQ(shown(), QStringList({u"abc"_qs}));
    EXPECT_EQ(searches.size(), 1);
    model->updateSearchText(QString());
    EXPECT_EQ(shown(), QStringList({u"abc"_qs, u"xyz"_qs})) << "at once";
}

TEST_F(QuickSearchViewModelTest, TheSelectionStopsAtBothEnds)
{
    load({titled(u"a"_qs, u"A"_qs), titled(u"b"_qs, u"B"_qs)});
    model->moveSelectionUp();
    EXPECT_EQ(model->selectedIndex(), 0);
    model->moveSelectionDown();
    model->moveSelectionDown();
    EXPECT_EQ(model->selectedIndex(), 1);
    model->selectIndex(-1);
    model->selectIndex(2);
    EXPECT_EQ(model->selectedIndex(), 1);
    EXPECT_EQ(model->selectedSnippet()->abbreviation, u"b"_qs);
}

TEST_F(QuickSearchViewModelTest, TheFirstOfTwoGroupsWithOneIdNamesIt)
{
    SnippetGroup work = SnippetFixtures::group(u"Work"_qs);
    SnippetGroup twin = work;
    twin.name = u"Twin"_qs;
    Snippet grouped = titled(u"g"_qs, u"Grouped"_qs);
    grouped.groupId = work.id;
    load({grouped, titled(u"u"_qs, u"Loose"_qs)}, {work, twin});
    EXPECT_EQ(model->groupName(model->filteredSnippets()[0]), std::optional<QString>(u"Work"_qs));
    EXPECT_EQ(model->groupName(model->filteredSnippets()[1]), std::nullopt);
}

struct ActivationCase
{
    const char *name;
    bool granted;
    bool prepared;
    bool handedOver;
    bool copiedInstead;
};

class QuickSearchActivation : public QuickSearchViewModelTest, public ::testing::WithParamInterface<ActivationCase>
{ };

// Without the grant the snippet is copied wherever the focus went; with it,
// nothing is typed into an application that did not come back, and the
// snippet is copied instead: a pick is never dropped.
TEST_P(QuickSearchActivation, HandsOverUnlessKeysWouldGoAstrayThenCopies)
{
    trusted = GetParam().granted;
    load({titled(u"a"_qs, u"A"_qs)});
    const bool prepared = GetParam().prepared;
    QuickSearchViewModel::PrepareInsertion prepare = [prepared]() -> QCoro::Task<bool> { co_return prepared; };
    EXPECT_EQ(runTask(model->activateSelected(prepare)), GetParam().handedOver);
    EXPECT_EQ(activated, GetParam().handedOver ? QStringList({u"a"_qs}) : QStringList());
    EXPECT_EQ(copied, GetParam().copiedInstead ? QStringList({u"a"_qs}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(GrantAndPreparation, QuickSearchActivation,
    ::testing::Values(ActivationCase {"grantedAndBack", true, true, true, false},
        ActivationCase {"grantedNotBack", true, false, false, true},
        ActivationCase {"notGrantedAndBack", false, true, true, false},
        ActivationCase {"notGrantedNotBack", false, false, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickSearchViewModelTest, NothingSelectedPreparesNothing)
{
    load({});
    bool prepared = false;
    QuickSearchViewModel::PrepareInsertion prepare = [&prepared]() -> QCoro::Task<bool> {
        prepared = true;
        co_return true;
    };
    EXPECT_FALSE(runTask(model->activateSelected(prepare)));
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(activated.isEmpty());
}

TEST_F(QuickSearchViewModelTest, ReturnUsesTheCurrentTextButAClickTheRowItShowed)
{
    load({titled(u"alpha"_qs, u"Alpha"_qs), titled(u"beta"_qs, u"Beta"_qs)});
    QuickSearchViewModel::PrepareInsertion prepare = []() -> QCoro::Task<bool> { co_return true; };
    model->updateSearchText(u"beta"_qs);
    EXPECT_TRUE(runTask(model->activateSelected(prepare)));
    EXPECT_EQ(activated, QStringList({u"beta"_qs})) << "the pending search ran first";

    model->updateSearchText(QString());
    model->updateSearchText(u"beta"_qs);
    // The list still shows alpha on top when the click lands.
    EXPECT_TRUE(runTask(model->activateShown(0, prepare)));
    EXPECT_EQ(activated, QStringList({u"beta"_qs, u"alpha"_qs}));
    EXPECT_FALSE(model->isSearchPending());
}

TEST(QuickSearchRanking, PrefixesEndOnCharacterBoundaries)
{
    EXPECT_TRUE(QuickSearchRanking::startsWithWholeCharacters(u"sig"_qs, u"sig"_qs));
    EXPECT_TRUE(QuickSearchRanking::startsWithWholeCharacters(u"sig"_qs, QString()));
    EXPECT_FALSE(QuickSearchRanking::startsWithWholeCharacters(u"e\u0301"_qs, u"e"_qs));
    EXPECT_FALSE(QuickSearchRanking::startsWithWholeCharacters(u";sig"_qs, u"sig"_qs));
    EXPECT_TRUE(QuickSearchRanking::startsWithWholeCharacters(u"sig\r\nx"_qs, u"sig\r\n"_qs));
    EXPECT_FALSE(QuickSearchRanking::startsWithWholeCharacters(u"sig\r\nx"_qs, u"sig\r"_qs)) << "CR LF is one";
    EXPECT_EQ(QuickSearchRanking::comparable(u"CAFE\u0301"_qs), u"caf\u00e9"_qs);
}

// The cached title places follow a changed label or content.
TEST(QuickSearchRanking, ARetitledSnippetMovesToItsNewPlace)
{
    Snippet first = SnippetFixtures::snippet(u"one"_qs, u"Beta"_qs);
    Snippet second = SnippetFixtures::snippet(u"two"_qs, u"Alpha"_qs);
    first.label = u"Mike"_qs;
    const auto abbreviationsRanked = [](QuickSearchRanking &ranking, QList<Snippet> snippets) {
        SnippetSelection selection(std::move(snippets));
        ranking.sortByTitle(selection);
        return SnippetFixtures::abbreviations(selection.toList());
    };
    QuickSearchRanking ranking;
    second.label = u"Zulu"_qs;
    EXPECT_EQ(abbreviationsRanked(ranking, {first, second}), QStringList({u"one"_qs, u"two"_qs}));
    second.label = u"Alpha"_qs;
    EXPECT_EQ(abbreviationsRanked(ranking, {first, second}), QStringList({u"two"_qs, u"one"_qs}));
    // Without a label the abbreviation is the title, then the content.
    first.label.clear();
    second.label = u"Papa"_qs;
    EXPECT_EQ(abbreviationsRanked(ranking, {first, second}), QStringList({u"one"_qs, u"two"_qs}));
    first.abbreviation = u"zed"_qs;
    EXPECT_EQ(abbreviationsRanked(ranking, {first, second}), QStringList({u"two"_qs, u"zed"_qs}));
    first.abbreviation.clear();
    first.content = u"\n Aardvark"_qs;
    EXPECT_EQ(abbreviationsRanked(ranking, {first, second}), QStringList({QString(), u"two"_qs}));
}

// The fields cached for a place in the library follow the snippet that
// is there now.
TEST(QuickSearchRanking, ASnippetAtAnotherPlaceKeepsItsOwnTitle)
{
    const auto titled = [](const QString &abbreviation, const QString &label) {
        Snippet snippet = SnippetFixtures::snippet(abbreviation);
        snippet.label = label;
        return snippet;
    };
    const Snippet alpha = titled(u"z"_qs, u"Alpha"_qs);
    const Snippet beta = titled(u"y"_qs, u"Beta"_qs);
    const Snippet gamma = titled(u"x"_qs, u"Gamma"_qs);
    const struct
    {
        QList<Snippet> library;
        QStringList ranked;
    } libraries[] = {
        {{beta, alpha}, {u"z"_qs, u"y"_qs}},
        {{alpha, beta}, {u"z"_qs, u"y"_qs}},
        {{gamma, alpha}, {u"z"_qs, u"x"_qs}},
        {{beta, gamma, alpha}, {u"z"_qs, u"y"_qs, u"x"_qs}},
    };
    QuickSearchRanking ranking;
    for (const auto &library : libraries) {
        SnippetSelection selection(library.library);
        ranking.rank(selection, QString());
        EXPECT_EQ(SnippetFixtures::abbreviations(selection.toList()), library.ranked);
    }
}

// A shuffled list of many snippets comes back whole, each snippet once, in
// title order.
TEST(QuickSearchRanking, AShuffledLibraryComesBackInTitleOrder)
{
    QList<Snippet> snippets;
    QStringList titles;
    for (int number = 0; number < 300; ++number) {
        Snippet snippet = SnippetFixtures::snippet(QStringLiteral("s%1").arg(number), u"text"_qs);
        snippet.label = QStringLiteral("Title %1").arg(number, 3, 10, QLatin1Char('0'));
        titles.append(snippet.label);
        snippets.append(snippet);
    }
    std::mt19937 random(7);
    std::shuffle(snippets.begin(), snippets.end(), random);

    QuickSearchRanking ranking;
    SnippetSelection selection(snippets);
    ranking.sortByTitle(selection);
    QStringList sorted;
    for (const Snippet &snippet : selection.toList())
        sorted.append(snippet.label);
    EXPECT_EQ(sorted, titles);
}

} // namespace
