#include "app/URLSchemeHandler.h"

#include "macros/SnippetLookup.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

const QString scriptReason = QStringLiteral("JavaScript snippets cannot be expanded from a URL");
const QString aiReason = QStringLiteral("Snippets that call AI cannot be expanded from a URL");
const QString jsMacroReason = QStringLiteral("Snippets that run JavaScript cannot be expanded from a URL");
const QString readsReason
    = QStringLiteral("Snippets that read the clipboard or selected text cannot be expanded from a URL");
const QString privateUseReason = QStringLiteral("Snippets from a link cannot contain private-use characters");
const QString onlySafeReason
    = QStringLiteral("Snippets from a link can only use date, time, fill-in, cursor, random and UUID macros");

// A small library of nested snippets, each with an id of its own; ";off" is
// disabled, so that the library does not hand it out.
class NestedLibrary final : public SnippetLookup
{
public:
    NestedLibrary()
    {
        add(QStringLiteral(";plain"), QStringLiteral("Hello"));
        add(QStringLiteral(";clip"), QStringLiteral("{{clipboard}}"));
        add(QStringLiteral(";self"), QStringLiteral("again {{snippet:;self}}"));
        add(QStringLiteral(";ping"), QStringLiteral("{{snippet:;pong}}"));
        add(QStringLiteral(";pong"), QStringLiteral("{{snippet:;ping}} {{date}}"));
        add(QStringLiteral(";ai"), QStringLiteral("{{ai:hi}}"));
        add(QStringLiteral(";viaclip"), QStringLiteral("{{snippet:;clip}}"));
        add(QStringLiteral(";script"), QStringLiteral("1"), ContentType::JavaScript);
        add(QStringLiteral(";off"), QStringLiteral("{{selected}}")).isEnabled = false;
    }

    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const override
    {
        const auto found = m_snippets.constFind(abbreviation);
        if (found == m_snippets.cend() || !found->isEnabled)
            return std::nullopt;
        return *found;
    }

private:
    Snippet &add(const QString &abbreviation, const QString &content, ContentType type = ContentType::PlainText)
    {
        Snippet snippet = SnippetFixtures::snippet(abbreviation, content);
        snippet.contentType = type;
        return *m_snippets.insert(abbreviation, snippet);
    }

    QHash<QString, Snippet> m_snippets;
};

struct ExpansionCase
{
    const char *name;
    QString content;
    ContentType type;
    std::optional<QString> reason;
};

class ExpansionRejectionTest : public ::testing::TestWithParam<ExpansionCase>
{ };

TEST_P(ExpansionRejectionTest, RefusesWhatRunsCodeOrReadsTheClipboardAnywhereInTheChain)
{
    Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";x"), GetParam().content);
    snippet.contentType = GetParam().type;
    EXPECT_EQ(URLSchemeHandler::expansionRejectionReason(snippet, NestedLibrary()), GetParam().reason);
}

const QString marker(QChar(0xE003));

INSTANTIATE_TEST_SUITE_P(Snippets, ExpansionRejectionTest,
    ::testing::Values(ExpansionCase {"PlainText", "Hi there", ContentType::PlainText, std::nullopt},
        ExpansionCase {"HarmlessMacros", "{{date}} {{input:Name}} {{key:tab}} {{if:Name}}x{{endif}} {{cursor}}",
            ContentType::PlainText, std::nullopt},
        ExpansionCase {"ScriptWithoutMacros", "1 + 1", ContentType::JavaScript, scriptReason},
        ExpansionCase {"MarkdownIsText", "**{{time}}**", ContentType::Markdown, std::nullopt},
        ExpansionCase {"AiMacro", "Say {{ai:hello}}", ContentType::PlainText, aiReason},
        ExpansionCase {"JsMacro", "{{js:1}}", ContentType::PlainText, jsMacroReason},
        ExpansionCase {"JavascriptMacro", "{{javascript:1}}", ContentType::PlainText, jsMacroReason},
        ExpansionCase {"Clipboard", "{{clipboard}}", ContentType::Code, readsReason},
        ExpansionCase {"Selection", "{{selected}}", ContentType::PlainText, readsReason},
        ExpansionCase {"FirstMacroInTextOrderWins", "{{clipboard}} {{ai:x}}", ContentType::PlainText, readsReason},
        ExpansionCase {"MarkerInsideTheBraces", "{" + marker + "{clipboard}}", ContentType::PlainText, readsReason},
        ExpansionCase {"NestedReader", "{{snippet:;clip}}", ContentType::PlainText, readsReason},
        ExpansionCase {"TwoLevelsDown", "{{snippet:;viaclip}}", ContentType::PlainText, readsReason},
        ExpansionCase {"NestedScriptSnippet", "{{snippet:;script}}", ContentType::PlainText, scriptReason},
        ExpansionCase {"LastPushedNestedFirst", "{{snippet:;clip}} {{snippet:;ai}}", ContentType::PlainText, aiReason},
        ExpansionCase {"OwnMacrosBeforeNested", "{{snippet:;clip}} {{ai:x}}", ContentType::PlainText, aiReason},
        ExpansionCase {"MissingNestedIgnored", "{{snippet:;nothing}}", ContentType::PlainText, std::nullopt},
        ExpansionCase {"DisabledNestedIgnored", "{{snippet:;off}}", ContentType::PlainText, std::nullopt},
        ExpansionCase {"HarmlessNested", "{{snippet:;plain}}", ContentType::PlainText, std::nullopt},
        ExpansionCase {"SelfNestingEnds", "{{snippet:;self}}", ContentType::PlainText, std::nullopt},
        ExpansionCase {"CycleEnds", "{{snippet:;ping}}", ContentType::PlainText, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct ContentCase
{
    const char *name;
    QString content;
    std::optional<QString> reason;
};

class LinkContentTest : public ::testing::TestWithParam<ContentCase>
{ };

TEST_P(LinkContentTest, OffersOnlyDateTimeFillInCursorRandomAndUuidMacros)
{
    EXPECT_EQ(URLSchemeHandler::linkContentRejectionReason(GetParam().content), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Contents, LinkContentTest,
    ::testing::Values(ContentCase {"PlainText", "Dear team", std::nullopt}, ContentCase {"Empty", "", std::nullopt},
        ContentCase {"SafeMacros",
            "{{input:Name}} {{date}} {{date+7d:yyyy}} {{time}} {{today}} {{tomorrow}} {{yesterday}} {{now}} "
            "{{textarea:Notes}} {{select:A,B}} {{optional:More}}x{{/optional}} {{random:1-6}} {{cursor}} {{uuid}}",
            std::nullopt},
        ContentCase {"Clipboard", "{{clipboard}}", onlySafeReason},
        ContentCase {"Selection", "{{selected}}", onlySafeReason},
        ContentCase {"NestedSnippet", "{{snippet:;sig}}", onlySafeReason},
        ContentCase {"Key", "{{key:tab}}", onlySafeReason},
        ContentCase {"Condition", "{{if:Name}}x{{endif}}", onlySafeReason},
        ContentCase {"Ai", "{{ai:hi}}", onlySafeReason}, ContentCase {"Js", "{{js:1}}", onlySafeReason},
        ContentCase {"UnclosedBraces", "Hi {{ there", onlySafeReason},
        ContentCase {"MisspeltMacro", "{{dat}}", onlySafeReason},
        ContentCase {"MacroInsideAName", "{{input:{{date}}}}", onlySafeReason},
        ContentCase {"TripleBraceCountsOnce", "{{{date}}", onlySafeReason},
        ContentCase {"PrivateUseFirstArea", QStringLiteral("a\uE000"), privateUseReason},
        ContentCase {"PrivateUseLastOfFirstArea", QStringLiteral("\uF8FF"), privateUseReason},
        ContentCase {"PrivateUseBeforeMacros", QStringLiteral("{{clipboard}}\uE001"), privateUseReason},
        ContentCase {"PlaneSixteen", QString::fromUcs4(U"\U00100000"), privateUseReason},
        ContentCase {"PlaneFifteenNoncharacter", QString::fromUcs4(U"\U000FFFFE"), std::nullopt},
        ContentCase {"PlaneSixteenNoncharacter", QString::fromUcs4(U"\U0010FFFF"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
