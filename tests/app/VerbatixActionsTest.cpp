#include "ExternalFixture.h"

#include "testsupport/QtPrinters.h"

#include <QPromise>
#include <QTimer>

#include <algorithm>

namespace {

template <typename T> T valueOf(const BusActionResult<T> &result)
{
    if (const auto *error = std::get_if<BusActionError>(&result)) {
        ADD_FAILURE() << "failed: " << error->description().toStdString();
        return {};
    }
    return std::get<T>(result);
}

template <typename T> QString errorOf(const BusActionResult<T> &result)
{
    const auto *error = std::get_if<BusActionError>(&result);
    return error ? error->caseName() + QStringLiteral(": ") + error->description() : QStringLiteral("no error");
}

QStringList abbreviationsOf(const QList<SnippetBusEntity> &entities)
{
    QStringList result;
    for (const SnippetBusEntity &entity : entities)
        result << entity.abbreviation;
    return result;
}

// A library of ";s0" ... ";s<n-1>" in order, the last one in Recently Deleted
// and ";s1" disabled.
QList<Snippet> numberedLibrary(int count)
{
    QList<Snippet> snippets;
    for (int i = 0; i < count; ++i)
        snippets << SnippetFixtures::snippet(QStringLiteral(";s%1").arg(i), QStringLiteral("text %1").arg(i));
    snippets[1].isEnabled = false;
    snippets.last().deletedAt = SnippetFixtures::fixedTime();
    return snippets;
}

class ActionsTest : public ExternalFixture
{ };

TEST_F(ActionsTest, EntitiesComeInLibraryOrderOnceEachWithoutDeletedOnes)
{
    const QList<Snippet> library = numberedLibrary(5);
    createExternal(library);
    const QList<SnippetBusEntity> found = runTask(actions->entityQuery().entitiesForIds(
        {library[4].id, library[3].id, QUuid::createUuid(), library[1].id, library[3].id}));
    EXPECT_EQ(abbreviationsOf(found), QStringList({";s1", ";s3"}));
    EXPECT_FALSE(found.first().isEnabled);
    EXPECT_EQ(found.last(), (SnippetBusEntity {library[3].id, ";s3", ";s3 label", "text 3", "plainText", true}));
}

TEST_F(ActionsTest, AnEntityIsLabelledWithTheDisplayTitle)
{
    Snippet unlabelled = SnippetFixtures::snippet(QStringLiteral(";u"), QStringLiteral("x"));
    unlabelled.label.clear();
    unlabelled.contentType = ContentType::Markdown;
    EXPECT_EQ(SnippetBusEntity::fromSnippet(unlabelled).label, QStringLiteral(";u"));
    EXPECT_EQ(SnippetBusEntity::fromSnippet(unlabelled).contentTypeRawValue, QStringLiteral("markdown"));
}

struct SearchCase
{
    const char *name;
    QString query;
    // None asks the entity query, which keeps 50.
    std::optional<int> limit;
    qsizetype count;
    QString first;
};

class SearchLimitTest : public ExternalFixture, public ::testing::WithParamInterface<SearchCase>
{ };

TEST_P(SearchLimitTest, ReturnsTheFirstMatchesWithinTheLimit)
{
    createExternal(numberedLibrary(150));
    const QList<SnippetBusEntity> found = GetParam().limit
        ? runTask(actions->searchSnippets(GetParam().query, *GetParam().limit))
        : runTask(actions->entityQuery().entitiesMatching(GetParam().query));
    EXPECT_EQ(found.size(), GetParam().count);
    EXPECT_EQ(found.isEmpty() ? QString() : found.first().abbreviation, GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(Limits, SearchLimitTest,
    ::testing::Values(SearchCase {"ZeroMeansOne", "", 0, 1, ";s0"}, SearchCase {"Negative", "", -5, 1, ";s0"},
        SearchCase {"AtMostAHundred", "", 500, 100, ";s0"}, SearchCase {"Default", "", 20, 20, ";s0"},
        SearchCase {"BlankQueryListsTheLibrary", " \n ", 3, 3, ";s0"},
        SearchCase {"MatchesIgnoringCase", "TEXT 14", 100, 10, ";s14"},
        SearchCase {"DisabledIncluded", ";S1 LABEL", 100, 1, ";s1"}, SearchCase {"DeletedLeftOut", ";s149", 100, 0, ""},
        SearchCase {"NothingMatches", "zzz", 10, 0, ""}, SearchCase {"QueryKeepsFifty", "", std::nullopt, 50, ";s0"},
        SearchCase {"QueryBlankKeepsFifty", "  ", std::nullopt, 50, ";s0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ActionsTest, SuggestionsAreTheRecentlyUsedElseTheFirstTwenty)
{
    QList<Snippet> library = numberedLibrary(25);
    createExternal(library);
    EXPECT_EQ(runTask(actions->entityQuery().suggestedEntities()).size(), 20);
    store->recordUsage(library[7]);
    EXPECT_EQ(abbreviationsOf(runTask(actions->entityQuery().suggestedEntities())), QStringList {";s7"});
}

struct SlotCase
{
    const char *name;
    QStringList history;
    std::optional<QString> clipboard;
    int slot;
    QString result; // the text, or the error
};

class ClipboardSlotTest : public ExternalFixture, public ::testing::WithParamInterface<SlotCase>
{ };

TEST_P(ClipboardSlotTest, ReturnsTheEntryAtTheSlot)
{
    createExternal({});
    clipboardHistory = GetParam().history;
    clipboardPlainText = GetParam().clipboard;
    const BusActionResult<QString> result = runTask(actions->clipboardHistoryItem(GetParam().slot));
    EXPECT_EQ(std::holds_alternative<QString>(result) ? std::get<QString>(result) : errorOf(result), GetParam().result);
}

const QString outOfRange = QStringLiteral("ClipboardItemOutOfRange: No clipboard history entry exists at slot %1.");

INSTANTIATE_TEST_SUITE_P(Slots, ClipboardSlotTest,
    ::testing::Values(SlotCase {"Newest", {"new", "old"}, "clip", 1, "new"},
        SlotCase {"Second", {"new", "old"}, std::nullopt, 2, "old"},
        SlotCase {"PastTheEnd", {"new", "old"}, "clip", 3, outOfRange.arg(3)},
        SlotCase {"Zero", {"new"}, "clip", 0, outOfRange.arg(0)},
        SlotCase {"FiftyOne", {"new"}, "clip", 51, outOfRange.arg(51)},
        SlotCase {"EmptyHistoryGivesTheClipboard", {}, "clip", 1, "clip"},
        SlotCase {"EmptyClipboardTextCounts", {}, "", 1, ""},
        SlotCase {"NoTextAnywhere", {}, std::nullopt, 1, outOfRange.arg(1)},
        SlotCase {"ClipboardOnlyForSlotOne", {}, "clip", 2, outOfRange.arg(2)}),
    [](const auto &info) { return std::string(info.param.name); });

class CreateActionTest : public ExternalFixture
{
protected:
    void SetUp() override
    {
        ExternalFixture::SetUp();
        createExternal(
            {SnippetFixtures::snippet(QStringLiteral(";x"))}, {SnippetFixtures::group(QStringLiteral("Work"))});
    }

    BusActionResult<SnippetBusEntity> create(const QString &abbreviation, const QString &label,
        const QString &content = QStringLiteral("Body"), std::optional<QString> group = std::nullopt)
    {
        return runTask(actions->createSnippet(abbreviation, label, content, std::move(group)));
    }
};

TEST_F(CreateActionTest, AddsATrimmedPlainTextSnippet)
{
    const SnippetBusEntity entity = valueOf(
        create(QStringLiteral("  ;x \n"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral(" work ")));
    const std::optional<Snippet> added = store->snippet(entity.id);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->abbreviation, QStringLiteral(";x")) << "an abbreviation in use is added again";
    EXPECT_EQ(added->label, QStringLiteral(";x"));
    EXPECT_EQ(added->content, QStringLiteral("  "));
    EXPECT_EQ(added->groupId, store->groups().first().id);
    EXPECT_EQ(added->caseSensitivity, CaseSensitivity::Auto);
    EXPECT_EQ(entity, SnippetBusEntity::fromSnippet(*added));
    EXPECT_EQ(store->activeSnippets().size(), 2);
}

// The answer means the snippet is kept: its library file has been written
// by the time the action answers, once.
TEST_F(CreateActionTest, IsWrittenBeforeItIsAnswered)
{
    const SnippetBusEntity entity = valueOf(create(QStringLiteral(";n"), QStringLiteral("New")));
    const auto saves = stack->files.librarySaves();
    ASSERT_EQ(saves.size(), 1);
    EXPECT_TRUE(std::any_of(saves.front().snippets.cbegin(), saves.front().snippets.cend(),
        [&](const Snippet &snippet) { return snippet.id == entity.id; }));
}

// A file that could not be written is never answered as kept.
TEST_F(CreateActionTest, SaysSoWhenTheLibraryCannotBeWritten)
{
    stack->files.librarySaveError = SnippetStoreError::files(QStringLiteral("The disk is full."));
    EXPECT_EQ(errorOf(create(QStringLiteral(";n"), QStringLiteral("New"))),
        QStringLiteral("SnippetNotSaved: The snippet was added, but the library could not be written: "
                       "The disk is full."));
}

TEST_F(CreateActionTest, ANewGroupIsMadeOnceAtTheEnd)
{
    const SnippetBusEntity first
        = valueOf(create(QStringLiteral(";a"), {}, QStringLiteral("A"), QStringLiteral("Home")));
    const SnippetBusEntity second
        = valueOf(create(QStringLiteral(";b"), {}, QStringLiteral("B"), QStringLiteral("home")));
    ASSERT_EQ(store->groups().size(), 2);
    const SnippetGroup home = store->groups().last();
    EXPECT_EQ(home.name, QStringLiteral("Home"));
    EXPECT_EQ(home.sortOrder, 1);
    EXPECT_FALSE(home.parentId);
    EXPECT_EQ(store->snippet(first.id)->groupId, home.id);
    EXPECT_EQ(store->snippet(second.id)->groupId, home.id);
}

TEST_F(CreateActionTest, RefusesBadInputBeforeTouchingTheLibrary)
{
    EXPECT_EQ(errorOf(create(QStringLiteral("   "), {})),
        QStringLiteral("InvalidAbbreviation: Abbreviation cannot be empty or contain control characters."));
    EXPECT_EQ(errorOf(create(QStringLiteral(";a\tb"), {})), errorOf(create(QString(), {})));
    EXPECT_EQ(errorOf(create(QStringLiteral(";a"), {}, QString(), QStringLiteral("New"))),
        QStringLiteral("EmptyContent: Snippet content cannot be empty."));
    EXPECT_EQ(store->activeSnippets().size(), 1);
    EXPECT_EQ(store->groups().size(), 1);
}

class ExpandActionTest : public ExternalFixture
{
protected:
    void SetUp() override
    {
        ExternalFixture::SetUp();
        SnippetGroup closed = SnippetFixtures::group(QStringLiteral("Closed"));
        closed.isEnabled = false;
        Snippet inClosed = SnippetFixtures::snippet(QStringLiteral(";in"), QStringLiteral("in"));
        inClosed.groupId = closed.id;
        gone = SnippetFixtures::snippet(QStringLiteral(";gone"), QStringLiteral("gone"));
        gone.deletedAt = SnippetFixtures::fixedTime();
        createExternal({SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Sig {{clipboard}}")),
                           SnippetFixtures::snippet(QStringLiteral(";greet"), QStringLiteral("Hi {{input:Name}}")),
                           inClosed, gone},
            {closed});
    }

    QString expand(std::optional<QUuid> id, std::optional<QString> abbreviation, bool paste = false)
    {
        const BusActionResult<QString> result = runTask(actions->expandSnippet(id, std::move(abbreviation), paste));
        return std::holds_alternative<QString>(result) ? std::get<QString>(result) : errorOf(result);
    }

    Snippet gone;
};

TEST_F(ExpandActionTest, ResolvesByEntityThenByAbbreviation)
{
    EXPECT_EQ(expand(std::nullopt, std::nullopt), QStringLiteral("SnippetNotFound: No active snippet matched ''."));
    EXPECT_EQ(
        expand(std::nullopt, QStringLiteral("  ")), QStringLiteral("SnippetNotFound: No active snippet matched ''."));
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(" ;nope ")),
        QStringLiteral("SnippetNotFound: No active snippet matched ';nope'."));
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(" ;SIG\n")), QStringLiteral("Sig mine")) << "reads the clipboard";
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(";greet<Ann")), QStringLiteral("Hi Ann"));
    EXPECT_EQ(expand(gone.id, QStringLiteral(";greet")), QStringLiteral("Hi ")) << "a deleted entity falls back";
    EXPECT_EQ(expand(gone.id, std::nullopt), QStringLiteral("SnippetNotFound: No active snippet matched ''."));
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(";in")),
        QStringLiteral("SnippetNotExpandable: Snippet ';in' is disabled or in a disabled group."));
    EXPECT_EQ(log.line(), QString()) << "nothing pasted or copied unless asked";
}

// The clipboard's owner takes its time (a large copy, a busy program): each
// read of it waits without holding the main thread, whose loop finishes the
// owner's answer here, and then carries the text.
TEST_F(ExpandActionTest, ReadsTheClipboardWithoutHoldingTheMainThread)
{
    const auto answerLater = [this](QPromise<std::optional<QString>> &owner, const QString &text) {
        owner.start();
        pendingClipboardRead = owner.future();
        QTimer::singleShot(0, [&owner, text] {
            owner.addResult(text);
            owner.finish();
        });
    };
    QPromise<std::optional<QString>> forTheMacro;
    answerLater(forTheMacro, QStringLiteral("slow"));
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(";sig")), QStringLiteral("Sig slow"));
    QPromise<std::optional<QString>> forTheSlot;
    answerLater(forTheSlot, QStringLiteral("slower"));
    const BusActionResult<QString> slot = runTask(actions->clipboardHistoryItem(1));
    EXPECT_EQ(std::get<QString>(slot), QStringLiteral("slower"));
}

TEST_F(ExpandActionTest, PastesIntoTheActiveApplicationWhenAsked)
{
    EXPECT_EQ(expand(std::nullopt, QStringLiteral(";greet<Ann"), true), QStringLiteral("Hi Ann"));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi Ann\" · ^V · restore \"mine\""));
}

} // namespace
