#include "SnippetStoreFixture.h"

using SnippetFixtures::abbreviations;
using SnippetFixtures::fixedTime;
using SnippetFixtures::snippet;

namespace {

class SnippetStoreQueriesTest : public SnippetStoreTestBase
{
protected:
    void SetUp() override
    {
        SnippetStoreTestBase::SetUp();
        createLoadedStore();
    }

    Snippet add(const QString &abbreviation, auto adjust)
    {
        Snippet s = snippet(abbreviation);
        adjust(s);
        store->addSnippet(s);
        return s;
    }
    Snippet add(const QString &abbreviation)
    {
        return add(abbreviation, [](Snippet &) {});
    }
};

TEST_F(SnippetStoreQueriesTest, AnEmptyLibraryAnswersNothing)
{
    EXPECT_TRUE(store->activeSnippets().isEmpty());
    EXPECT_TRUE(store->search(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(store->recentlyUsedSnippets().isEmpty());
    EXPECT_TRUE(store->mostUsedSnippets().isEmpty());
    EXPECT_TRUE(store->recentlyDeletedSnippets().isEmpty());
    EXPECT_FALSE(store->enabledSnippet(QStringLiteral(";a")));
    EXPECT_TRUE(store->duplicateAbbreviations().isEmpty());
    EXPECT_EQ(store->usageStatistics(), SnippetUsageStatistics {});
}

struct SearchCase
{
    const char *query;
    QStringList found;
};

TEST_F(SnippetStoreQueriesTest, SearchLooksIntoEveryTextIgnoringCase)
{
    add(QStringLiteral(";sig"), [](Snippet &s) { s.content = QStringLiteral("Best regards"); });
    add(QStringLiteral(";addr"), [](Snippet &s) { s.tags = {QStringLiteral("postal")}; });
    add(QStringLiteral(";stra\u00dfe"), [](Snippet &s) { s.label = QStringLiteral("Stra\u00dfe"); });
    add(QStringLiteral(";coffee"), [](Snippet &s) { s.label = QStringLiteral("cafe\u0301"); });
    add(QStringLiteral(";gone"), [&](Snippet &s) { s.deletedAt = now; });
    add(QStringLiteral("   "), [](Snippet &s) {
        s.label.clear();
        s.content.clear();
    });
    const SearchCase cases[] = {
        {"", {";sig", ";addr", ";straße", ";coffee", "   "}}, {";SIG", {";sig"}}, {"REGARDS", {";sig"}},
        {"postal", {";addr"}}, {" ", {";sig", ";addr", "   "}}, // "Best regards" and two labels hold one
        {"STRASSE", {";straße"}}, {"untitled", {"   "}}, {"gone", {}},
        {"cafe", {}}, // the label is "cafe\u0301": an accent is never folded away
        {"CAF\u00c9", {";coffee"}}, // canonically equal to the decomposed label
    };
    for (const SearchCase &c : cases)
        EXPECT_EQ(abbreviations(store->search(QString::fromUtf8(c.query))), c.found) << c.query;
}

// The search keeps the library's texts folded between searches: it must
// follow every edit, and snippets moving up when one before them goes.
TEST_F(SnippetStoreQueriesTest, SearchFollowsEditsAndRemovals)
{
    const Snippet first
        = add(QStringLiteral(";first"), [](Snippet &s) { s.label = QStringLiteral("Gr\u00fc\u00dfe"); });
    Snippet second = add(QStringLiteral(";second"), [](Snippet &s) { s.label = QStringLiteral("Caf\u00e9 au lait"); });
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("GR\u00dcSSE"))), QStringList {";first"});
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("caf\u00c9"))), QStringList {";second"});

    second.label = QStringLiteral("Gr\u00fc\u00dfe aus Wien");
    second.tags = {QStringLiteral("\u00c9t\u00e9")};
    store->updateSnippet(second, false, false);
    EXPECT_TRUE(store->search(QStringLiteral("caf\u00c9")).isEmpty());
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("gr\u00fcsse"))), (QStringList {";first", ";second"}));
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("\u00e9t\u00e9"))), QStringList {";second"});

    store->deleteSnippetPermanently(first.id);
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("gr\u00fcsse"))), QStringList {";second"});
    EXPECT_EQ(abbreviations(store->search(QStringLiteral("wien"))), QStringList {";second"});
}

// A selection shares the records as they were, whatever the store does next.
TEST_F(SnippetStoreQueriesTest, ASelectionKeepsTheRecordsItPicked)
{
    Snippet kept = add(QStringLiteral(";kept"), [](Snippet &s) { s.label = QStringLiteral("Before"); });
    const SnippetSelection selection = store->searchSelection(QStringLiteral("before"));
    kept.label = QStringLiteral("After");
    store->updateSnippet(kept, false, false);
    store->deleteSnippetPermanently(kept.id);
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection[0].label, QStringLiteral("Before"));
    EXPECT_TRUE(store->snippets().isEmpty());
}

TEST_F(SnippetStoreQueriesTest, UsedListsAreCappedSortedAndStable)
{
    for (int i = 0; i < 25; ++i) {
        add(QStringLiteral(";u%1").arg(i), [&](Snippet &s) {
            s.useCount = i % 5 + 1;
            s.lastUsedAt = fixedTime(i % 3);
        });
    }
    add(QStringLiteral(";never"));
    const QList<Snippet> recent = store->recentlyUsedSnippets();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.at(0).abbreviation, QStringLiteral(";u2"));
    EXPECT_EQ(recent.at(1).abbreviation, QStringLiteral(";u5")); // same instant: store order
    const QList<Snippet> most = store->mostUsedSnippets();
    ASSERT_EQ(most.size(), 20);
    EXPECT_EQ(abbreviations(most.mid(0, 3)), (QStringList {";u4", ";u9", ";u14"}));
    EXPECT_FALSE(abbreviations(most).contains(QStringLiteral(";never")));
}

TEST_F(SnippetStoreQueriesTest, RecentlyDeletedListsNewestDeletionFirst)
{
    add(QStringLiteral(";live"));
    add(QStringLiteral(";first"), [](Snippet &s) { s.deletedAt = fixedTime(1); });
    add(QStringLiteral(";second"), [](Snippet &s) { s.deletedAt = fixedTime(2); });
    EXPECT_EQ(abbreviations(store->recentlyDeletedSnippets()), (QStringList {";second", ";first"}));
    EXPECT_EQ(abbreviations(store->activeSnippets()), QStringList {";live"});
}

TEST_F(SnippetStoreQueriesTest, AbbreviationLookupIsExactAndTakesTheFirstEnabledLiveSnippet)
{
    const Snippet disabled = add(QStringLiteral(";sig"), [](Snippet &s) { s.isEnabled = false; });
    const Snippet enabled = add(QStringLiteral(";sig"));
    add(QStringLiteral(";sig"));
    add(QStringLiteral(";caf\u00e9"));
    EXPECT_EQ(store->enabledSnippet(QStringLiteral(";sig"))->id, enabled.id);
    EXPECT_FALSE(store->enabledSnippet(QStringLiteral(";SIG")));
    EXPECT_FALSE(store->enabledSnippet(QStringLiteral(";sig ")));
    EXPECT_TRUE(store->enabledSnippet(QStringLiteral(";cafe\u0301")));
    EXPECT_EQ(store->snippet(disabled.id)->id, disabled.id);
}

TEST_F(SnippetStoreQueriesTest, HotkeyLookupSkipsTheEditedSnippetAndDeletedOnes)
{
    const SnippetHotkey hotkey {17, 1 << 20};
    add(QStringLiteral(";deleted"), [&](Snippet &s) {
        s.hotkey = hotkey;
        s.deletedAt = now;
    });
    const Snippet holder = add(QStringLiteral(";holder"), [&](Snippet &s) {
        s.hotkey = hotkey;
        s.isEnabled = false;
    });
    EXPECT_EQ(store->snippet(hotkey, std::nullopt)->id, holder.id);
    EXPECT_FALSE(store->snippet(hotkey, holder.id));
    EXPECT_FALSE(store->snippet(SnippetHotkey {17, (1 << 20) | (1 << 17)}, std::nullopt));
}

TEST_F(SnippetStoreQueriesTest, DuplicateMapGroupsAbbreviationsByLowerCase)
{
    add(QStringLiteral(";Sig"));
    add(QStringLiteral(";SIG"));
    add(QStringLiteral(";sig"));
    add(QStringLiteral(";single"));
    add(QStringLiteral(";sig"), [&](Snippet &s) { s.deletedAt = now; });
    // New snippets without an abbreviation are not saved yet: they share none.
    add(QString());
    add(QString());
    add(QStringLiteral("  "));
    const QHash<QString, QList<Snippet>> duplicates = store->duplicateAbbreviations();
    ASSERT_EQ(duplicates.size(), 1);
    EXPECT_EQ(abbreviations(duplicates.value(QStringLiteral(";sig"))), (QStringList {";Sig", ";SIG", ";sig"}));
}

TEST_F(SnippetStoreQueriesTest, UsageStatisticsCountLiveSnippetsInCharacters)
{
    add(QStringLiteral(";ab"), [](Snippet &s) {
        s.content = QStringLiteral("Hello world"); // 11 characters
        s.abbreviation = QStringLiteral(";ab"); // 3
        s.useCount = 2;
    });
    add(QStringLiteral(";longer"), [](Snippet &s) {
        s.content = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
        s.useCount = 5;
    });
    add(QStringLiteral(";unused"));
    add(QStringLiteral(";gone"), [&](Snippet &s) {
        s.useCount = 9;
        s.deletedAt = now;
    });
    add(QString()); // not saved yet
    const SnippetUsageStatistics expected {3, 2, 1, 7, 16};
    EXPECT_EQ(store->usageStatistics(), expected);
}

TEST(SnippetConflictCheckResultTest, MessagesNameTheOtherSnippets)
{
    Snippet first = SnippetFixtures::snippet(QStringLiteral(";sig"));
    first.label = QStringLiteral("Signature");
    Snippet second = SnippetFixtures::snippet(QStringLiteral(";SIG"));
    second.label.clear();
    using Kind = SnippetConflictCheckResult::Kind;
    EXPECT_EQ(SnippetConflictCheckResult({Kind::ExactMatch, {first, second}}).message(),
        QStringLiteral("This abbreviation is already used by: Signature, "));
    EXPECT_EQ(SnippetConflictCheckResult({Kind::CaseInsensitiveMatch, {first, second}}).message(),
        QStringLiteral("Similar abbreviation exists: Signature (;sig),  (;SIG)"));
    EXPECT_EQ(SnippetConflictCheckResult {}.message(), std::nullopt);
}

} // namespace

namespace {

// The edited snippet's abbreviation and trigger against one other live one.
struct PrefixCase
{
    const char *name;
    QString edited;
    std::optional<TriggerMode> editedTrigger;
    CaseSensitivity editedCase;
    QString other;
    std::optional<TriggerMode> otherTrigger;
    bool otherDeleted;
    int hidden;
    int hiddenBy;
};

class ImmediatePrefixTest : public SnippetStoreQueriesTest, public testing::WithParamInterface<PrefixCase>
{ };

TEST_P(ImmediatePrefixTest, AnImmediateAbbreviationStartingALongerOneIsFound)
{
    const PrefixCase &testCase = GetParam();
    Snippet edited = snippet(testCase.edited);
    edited.triggerMode = testCase.editedTrigger;
    edited.caseSensitivity = testCase.editedCase;
    store->addSnippet(edited);
    add(testCase.other, [&](Snippet &other) {
        other.triggerMode = testCase.otherTrigger;
        if (testCase.otherDeleted)
            other.deletedAt = fixedTime();
    });
    const SnippetPrefixCheckResult result
        = store->checkImmediatePrefixes(edited, TriggerMode::Delimiter, CaseSensitivity::Auto);
    EXPECT_EQ(result.hidden.size(), testCase.hidden);
    EXPECT_EQ(result.hiddenBy.size(), testCase.hiddenBy);
    EXPECT_EQ(result.messages().size(), testCase.hidden + testCase.hiddenBy);
}

constexpr auto immediate = TriggerMode::Immediate;
constexpr auto sensitive = CaseSensitivity::Sensitive;
constexpr auto automatic = CaseSensitivity::Auto;

INSTANTIATE_TEST_SUITE_P(Pairs, ImmediatePrefixTest,
    testing::Values(PrefixCase {"hidesALongerOne", ";d", immediate, automatic, ";date", std::nullopt, false, 1, 0},
        PrefixCase {"isHiddenByAShorterOne", ";date", std::nullopt, automatic, ";d", immediate, false, 0, 1},
        PrefixCase {"ignoresCaseUnlessSensitive", ";D", immediate, automatic, ";date", std::nullopt, false, 1, 0},
        PrefixCase {"keepsCaseWhenSensitive", ";D", immediate, sensitive, ";date", std::nullopt, false, 0, 0},
        PrefixCase {"delimiterModeHidesNothing", ";d", std::nullopt, automatic, ";date", std::nullopt, false, 0, 0},
        PrefixCase {"anEqualOneIsAConflictNotAPrefix", ";d", immediate, automatic, ";d", immediate, false, 0, 0},
        PrefixCase {"aDeletedOneIsLeftOut", ";d", immediate, automatic, ";date", std::nullopt, true, 0, 0}),
    [](const testing::TestParamInfo<PrefixCase> &info) { return std::string(info.param.name); });

} // namespace
