#include "ExternalFixture.h"

#include "base/NotificationBus.h"
#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QSignalSpy>

namespace {

using Kind = URLSchemeHandler::RouteOutcome::Kind;

const QString sigId = QStringLiteral("11111111-1111-4111-8111-111111111111");

// The library every link below reads: ";sig" plain text, ";greet" and ";mail"
// with fill-in fields, ";clip" reading the clipboard, ";off" disabled,
// ";ingroup" below a disabled group, ";gone" in Recently Deleted.
class LinkFixture : public ExternalFixture
{
protected:
    void SetUp() override
    {
        ExternalFixture::SetUp();
        SnippetGroup work = SnippetFixtures::group(QStringLiteral("Work"));
        SnippetGroup closed = SnippetFixtures::group(QStringLiteral("Closed"));
        closed.isEnabled = false;
        Snippet sig = SnippetFixtures::snippet(QStringLiteral(";sig"), QStringLiteral("Best regards"));
        sig.id = QUuid::fromString(sigId);
        Snippet off = SnippetFixtures::snippet(QStringLiteral(";off"), QStringLiteral("off"));
        off.isEnabled = false;
        Snippet inGroup = SnippetFixtures::snippet(QStringLiteral(";ingroup"), QStringLiteral("grouped"));
        inGroup.groupId = closed.id;
        Snippet gone = SnippetFixtures::snippet(QStringLiteral(";gone"), QStringLiteral("gone"));
        gone.deletedAt = SnippetFixtures::fixedTime();
        createExternal(
            {sig, SnippetFixtures::snippet(QStringLiteral(";greet"), QStringLiteral("Hi {{input:Name}}!")),
                SnippetFixtures::snippet(QStringLiteral(";mail"), QStringLiteral("{{input:To}} {{input:Subject}}")),
                SnippetFixtures::snippet(QStringLiteral(";clip"), QStringLiteral("{{clipboard}}")), off, inGroup, gone},
            {work, closed});
        workId = work.id;
    }

    QUuid idOf(const QString &abbreviation) const
    {
        for (const Snippet &snippet : store->snippets()) {
            if (snippet.abbreviation == abbreviation)
                return snippet.id;
        }
        return {};
    }

    QUuid workId;
};

struct LinkCase
{
    const char *name;
    QString link;
    Kind kind;
    // The reason, the query, or the abbreviation of the snippet expanded or selected.
    QString detail;
    // What an expansion leaves on the clipboard.
    QString copied = {};
    bool allowExpansion = true;
};

class LinkTableTest : public LinkFixture, public ::testing::WithParamInterface<LinkCase>
{ };

// Decisions only: no window opens, and an expansion is copied.
TEST_P(LinkTableTest, EndsAsTheRouteAndItsChecksDecide)
{
    if (GetParam().allowExpansion)
        allowLinkExpansion();
    LogCapture log;
    const URLSchemeHandler::RouteOutcome outcome = open(GetParam().link);
    // A refusal names what it refused, never quotes a long text.
    EXPECT_LT(log.lines().join(u'\n').size(), 1000);
    URLSchemeHandler::RouteOutcome expected;
    switch (GetParam().kind) {
    case Kind::Expanded:
        expected = URLSchemeHandler::RouteOutcome::expanded(idOf(GetParam().detail), true);
        break;
    case Kind::SelectedSnippet:
        expected = URLSchemeHandler::RouteOutcome::selectedSnippet(idOf(GetParam().detail));
        break;
    case Kind::OpenedQuickSearch:
        expected = URLSchemeHandler::RouteOutcome::openedQuickSearch(GetParam().detail);
        break;
    case Kind::Rejected:
        expected = URLSchemeHandler::RouteOutcome::rejected(GetParam().detail);
        break;
    case Kind::OpenedQuickCreate:
        expected = URLSchemeHandler::RouteOutcome::openedQuickCreate();
        break;
    case Kind::OpenedClipboardHistory:
        expected = URLSchemeHandler::RouteOutcome::openedClipboardHistory();
        break;
    }
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(clipboardNow(), GetParam().kind == Kind::Expanded ? GetParam().copied : QStringLiteral("mine"));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(scripts.requests().size(), 0);
}

const QString longest(URLSchemeHandler::maxParameterLength, u'a');
const QString tooLong = longest + u'a';
// Two UTF-16 units per character: long in units, short in characters.
const QString combined = QStringLiteral("e\u0301").repeated(40000);
// Marks of alternating classes, the costliest to put in order.
const QString mostMarks = u'a' + QStringLiteral("\u0301\u0323").repeated(15);
const QString tooManyMarks = mostMarks + QChar(0x0301);
const QString unknownId = QStringLiteral("22222222-2222-4222-8222-222222222222");
// One character each: a base followed by a million extend characters.
const QString selectorFlood = u'a' + QString(1000000, QChar(0xFE0F));
const QString joinerFlood = u'a' + QString(1000000, QChar(0x200D));
const QString jamoFlood = QChar(0x1100) + QString(1000000, QChar(0x1161));
// The longest value of the widest ordinary characters: flags, four units each.
const QString longestInFlags = QStringLiteral("\U0001F1E9\U0001F1EA").repeated(URLSchemeHandler::maxParameterLength);
const QString longName = QString(70000, u'n');

INSTANTIATE_TEST_SUITE_P(Links, LinkTableTest,
    ::testing::Values(
        LinkCase {"OtherScheme", "https://example.org/expand?abbr=;sig", Kind::Rejected, "Unsupported URL scheme"},
        LinkCase {"NoScheme", "expand?abbr=;sig", Kind::Rejected, "Unsupported URL scheme"},
        LinkCase {"Empty", "verbatix://", Kind::Rejected, "Unknown route ''"},
        LinkCase {"UnknownRoute", "verbatix://Launch?x=1", Kind::Rejected, "Unknown route 'launch'"},
        LinkCase {"Capitals", "VERBATIX://SEARCH?Q=Hello", Kind::OpenedQuickSearch, "Hello"},
        LinkCase {"WithoutSlashes", "verbatix:search?q=a", Kind::OpenedQuickSearch, "a"},
        LinkCase {"RouteAsPath", "verbatix:///quick-search/?query=b", Kind::OpenedQuickSearch, "b"},
        LinkCase {"SearchWithoutQuery", "verbatix://search", Kind::OpenedQuickSearch, ""},
        LinkCase {"QueryBeforeQ", "verbatix://search?q=x&query=y", Kind::OpenedQuickSearch, "y"},
        LinkCase {"EmptyQueryStillWins", "verbatix://search?query=&q=x", Kind::OpenedQuickSearch, ""},
        LinkCase {"Clipboard", "verbatix://clipboard", Kind::OpenedClipboardHistory, ""},
        LinkCase {"ClipboardHistory", "verbatix://clipboard-history?x=1", Kind::OpenedClipboardHistory, ""},
        LinkCase {"LongestValue", "verbatix://nowhere?junk=" + longest, Kind::Rejected, "Unknown route 'nowhere'"},
        LinkCase {"TooLongBeforeTheRoute", "verbatix://nowhere?ok=1&JUNK=" + tooLong, Kind::Rejected,
            "Parameter 'JUNK' exceeds maximum length"},
        LinkCase {"CountedInCharacters", "verbatix://search?q=" + combined, Kind::OpenedQuickSearch, combined},
        LinkCase {"MostMarksOnOneCharacter", "verbatix://search?q=" + mostMarks, Kind::OpenedQuickSearch, mostMarks},
        LinkCase {"LongestInFlags", "verbatix://search?q=" + longestInFlags, Kind::OpenedQuickSearch, longestInFlags},
        LinkCase {"SelectorFlood", "verbatix://search?q=" + selectorFlood, Kind::Rejected,
            "Parameter 'q' exceeds maximum length"},
        LinkCase {"JoinerFlood", "verbatix://new-snippet?content=" + joinerFlood, Kind::Rejected,
            "Parameter 'content' exceeds maximum length"},
        LinkCase {"JamoFlood", "verbatix://expand?abbr=" + jamoFlood, Kind::Rejected,
            "Parameter 'abbr' exceeds maximum length"},
        LinkCase {"LongParameterName", "verbatix://search?" + longName + "=1", Kind::Rejected,
            "Parameter name exceeds maximum length"},
        LinkCase {"LongRoute", "verbatix:" + longName, Kind::Rejected, "Route exceeds maximum length"},
        LinkCase {"TooManyMarksOnOneCharacter", "verbatix://search?q=" + tooManyMarks, Kind::Rejected,
            "Parameter 'q' exceeds maximum length"},
        LinkCase {"ExpandOff", "verbatix://expand?abbr=;sig", Kind::Rejected,
            "URL scheme expansion is disabled in Preferences", {}, false},
        LinkCase {"ExpandOffBeforeLookup", "verbatix://expand?abbr=;nothing", Kind::Rejected,
            "URL scheme expansion is disabled in Preferences", {}, false},
        LinkCase {"ExpandById", "verbatix://expand?id=" + sigId.toLower(), Kind::Expanded, ";sig", "Best regards"},
        LinkCase {"ExpandByAbbreviation", "verbatix://expand?abbr=;sig", Kind::Expanded, ";sig", "Best regards"},
        LinkCase {"ExpandIgnoresCase", "verbatix://EXPAND?ABBREVIATION=;SIG", Kind::Expanded, ";sig", "Best regards"},
        LinkCase {"KeywordTrimmed", "verbatix://expand?keyword=%20;sig%0A", Kind::Expanded, ";sig", "Best regards"},
        LinkCase {
            "LaterItemOfTheSameName", "verbatix://expand?abbr=;nope&ABBR=;sig", Kind::Expanded, ";sig", "Best regards"},
        LinkCase {"IdNotAUuidFallsBack", "verbatix://expand?id=nope&abbr=;sig", Kind::Expanded, ";sig", "Best regards"},
        LinkCase {"UnknownIdDoesNotFallBack", "verbatix://expand?id=" + unknownId + "&abbr=;sig", Kind::Rejected,
            "Matching active snippet not found"},
        LinkCase {"InlineArgument", "verbatix://expand?abbr=;greet<Ann", Kind::Expanded, ";greet", "Hi Ann!"},
        LinkCase {"ArgsParameter", "verbatix://expand?abbr=;mail&args=a<b", Kind::Expanded, ";mail", "a b"},
        LinkCase {"InlineParameter", "verbatix://expand?abbr=;mail&inline=c<d", Kind::Expanded, ";mail", "c d"},
        LinkCase {"EmptyPiecesKept", "verbatix://expand?abbr=;mail&args=<d", Kind::Expanded, ";mail", " d"},
        LinkCase {
            "TypedArgumentsWinOverArgs", "verbatix://expand?abbr=;mail<x&args=a<b", Kind::Expanded, ";mail", "x "},
        LinkCase {"NoSuchSnippet", "verbatix://expand?abbr=;nope", Kind::Rejected, "Matching active snippet not found"},
        LinkCase {"NothingNamed", "verbatix://expand", Kind::Rejected, "Matching active snippet not found"},
        LinkCase {"Deleted", "verbatix://expand?abbr=;gone", Kind::Rejected, "Matching active snippet not found"},
        LinkCase {
            "Disabled", "verbatix://expand?abbr=;off", Kind::Rejected, "Snippet is disabled or in a disabled group"},
        LinkCase {"DisabledGroup", "verbatix://expand?abbr=;ingroup", Kind::Rejected,
            "Snippet is disabled or in a disabled group"},
        LinkCase {"ReadsTheClipboard", "verbatix://expand?abbr=;clip", Kind::Rejected,
            "Snippets that read the clipboard or selected text cannot be expanded from a URL"},
        LinkCase {"NewSnippet", "verbatix://new-snippet?abbr=;x&content={{date}}", Kind::OpenedQuickCreate, ""},
        LinkCase {"CreateSnippet", "verbatix://create-snippet?text=Hi", Kind::OpenedQuickCreate, ""},
        LinkCase {"AddSnippet", "verbatix://add-snippet", Kind::OpenedQuickCreate, ""},
        LinkCase {"NewSnippetReadingTheClipboard", "verbatix://new-snippet?content={{clipboard}}", Kind::Rejected,
            "Snippets from a link can only use date, time, fill-in, cursor, random and UUID macros"},
        LinkCase {"NewSnippetWithAMarker", "verbatix://new-snippet?content=a%EE%80%80", Kind::Rejected,
            "Snippets from a link cannot contain private-use characters"},
        LinkCase {"SelectByAbbreviation", "verbatix://snippet?abbr=%20;SIG", Kind::SelectedSnippet, ";sig"},
        LinkCase {"SelectById", "verbatix://edit-snippet?id=" + sigId, Kind::SelectedSnippet, ";sig"},
        LinkCase {"SelectDisabled", "verbatix://snippet?abbreviation=;off", Kind::SelectedSnippet, ";off"},
        LinkCase {"SelectHasNoKeyword", "verbatix://snippet?keyword=;sig", Kind::Rejected, "Snippet not found"},
        LinkCase {"SelectUnknownId", "verbatix://snippet?id=" + unknownId + "&abbr=;sig", Kind::Rejected,
            "Snippet not found"},
        LinkCase {"SelectDeleted", "verbatix://snippet?abbr=;gone", Kind::Rejected, "Snippet not found"}),
    [](const auto &info) { return std::string(info.param.name); });

struct CopyCase
{
    const char *name;
    std::optional<QString> value;
    bool copies;
};

class CopyParameterTest : public ::testing::TestWithParam<CopyCase>
{ };

TEST_P(CopyParameterTest, AsksForACopyOnlyWithAnEmptyOrYesValue)
{
    EXPECT_EQ(URLSchemeHandler::isCopyRequested(GetParam().value), GetParam().copies);
}

INSTANTIATE_TEST_SUITE_P(Values, CopyParameterTest,
    ::testing::Values(CopyCase {"Absent", std::nullopt, false}, CopyCase {"Empty", QString(), true},
        CopyCase {"One", QStringLiteral("1"), true}, CopyCase {"True", QStringLiteral("TRUE"), true},
        CopyCase {"Yes", QStringLiteral("Yes"), true}, CopyCase {"LeadingBlank", QStringLiteral(" yes"), false},
        CopyCase {"No", QStringLiteral("no"), false}, CopyCase {"Zero", QStringLiteral("0"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkFixture, AnExpandLinkPastesIntoTheFocusedFieldWithTheHistoryPaused)
{
    allowLinkExpansion();
    EXPECT_EQ(open(QStringLiteral("verbatix://expand?abbr=;greet<Ann"), true),
        URLSchemeHandler::RouteOutcome::expanded(idOf(QStringLiteral(";greet")), false));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Hi Ann!\" · ^V · restore \"mine\""));
    EXPECT_EQ(history.calls, QStringList({"suspend", "resume Hi Ann!"}));
    EXPECT_EQ(store->snippet(idOf(QStringLiteral(";greet")))->useCount, 0) << "a link records no use";
}

TEST_F(LinkFixture, ACopyParameterCopiesInsteadOfPasting)
{
    allowLinkExpansion();
    EXPECT_EQ(open(QStringLiteral("verbatix://expand?abbr=;sig&copy"), true),
        URLSchemeHandler::RouteOutcome::expanded(QUuid::fromString(sigId), true));
    EXPECT_EQ(log.line(), QStringLiteral("write \"Best regards\""));
    EXPECT_TRUE(history.calls.isEmpty());
}

TEST_F(LinkFixture, PanelsOpenOnlyWhenAsked)
{
    open(QStringLiteral("verbatix://search?q=abc"), true);
    open(QStringLiteral("verbatix://clipboard"), true);
    EXPECT_EQ(shown, QStringList({"quick search abc", "clipboard history"}));
}

struct ProposalCase
{
    const char *name;
    QString query;
    QString shown;
    bool inWork;
};

class QuickCreateProposalTest : public LinkFixture, public ::testing::WithParamInterface<ProposalCase>
{ };

TEST_P(QuickCreateProposalTest, ProposesTheSnippetWithoutSavingIt)
{
    std::optional<QuickCreatePrefill> proposed;
    links = std::make_unique<URLSchemeHandler>(URLSchemeHandler::Collaborators {*settings, *expansion, pasteboard,
        {.presentQuickCreate = [&proposed](const QuickCreatePrefill &prefill) { proposed = prefill; }}});
    const qsizetype before = store->snippets().size();
    EXPECT_EQ(open(QStringLiteral("verbatix://new-snippet?") + GetParam().query, true),
        URLSchemeHandler::RouteOutcome::openedQuickCreate());
    ASSERT_TRUE(proposed);
    EXPECT_EQ(proposed->abbreviation + u'|' + proposed->label + u'|' + proposed->content + u'|'
            + rawValue(proposed->contentType),
        GetParam().shown);
    EXPECT_EQ(proposed->groupId, GetParam().inWork ? std::optional<QUuid>(workId) : std::nullopt);
    EXPECT_TRUE(proposed->isExternal);
    EXPECT_EQ(store->snippets().size(), before);
}

INSTANTIATE_TEST_SUITE_P(Proposals, QuickCreateProposalTest,
    ::testing::Values(ProposalCase {"TrimmedButContentKept", "abbr=%20;x%20&content=%20Hi%20&title=%20T%20",
                          ";x|T| Hi |plainText", false},
        ProposalCase {"LaterAliases", "abbr=;x&text=Hi&name=N&collection=work", ";x|N|Hi|plainText", true},
        ProposalCase {"FirstAliasWinsEvenEmpty", "abbreviation=&abbr=;x&label=&title=T", "|||plainText", false},
        ProposalCase {"GroupIgnoringCase", "group=WORK", "|||plainText", true},
        ProposalCase {"NoSuchGroup", "group=Home", "|||plainText", false},
        ProposalCase {"MarkdownInAnyCase", "type=Markdown", "|||markdown", false},
        ProposalCase {"Code", "type=code", "|||code", false},
        ProposalCase {"ImageIsNotOffered", "type=image", "|||plainText", false},
        ProposalCase {"ScriptIsNotOffered", "type=javascript", "|||plainText", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkFixture, ASnippetLinkLeavesThePendingSelectionAndTellsTheMainWindow)
{
    QSignalSpy posted(&NotificationBus::shared(), &NotificationBus::posted);
    open(QStringLiteral("verbatix://snippet?abbr=;nope"), true);
    EXPECT_FALSE(pendingSelection);
    EXPECT_TRUE(shown.isEmpty());

    EXPECT_EQ(open(QStringLiteral("verbatix://snippet?abbr=;sig"), true),
        URLSchemeHandler::RouteOutcome::selectedSnippet(QUuid::fromString(sigId)));
    EXPECT_EQ(pendingSelection, QUuid::fromString(sigId));
    EXPECT_EQ(shown, QStringList {"main window"});
    QList<QVariant> selection;
    for (const QList<QVariant> &notification : posted) {
        if (notification.at(0).toString() == Notifications::selectSnippetFromURL)
            selection = notification;
    }
    ASSERT_EQ(selection.size(), 2);
    const QVariantMap payload = selection.at(1).toMap();
    EXPECT_EQ(payload.value(QStringLiteral("snippetId")).toUuid(), QUuid::fromString(sigId));
    EXPECT_EQ(payload.value(QStringLiteral("snippet")).value<Snippet>().abbreviation, QStringLiteral(";sig"));
}

} // namespace
