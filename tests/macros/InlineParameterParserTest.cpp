#include "macros/InlineParameterParser.h"

#include "MacroTestPrinters.h"
#include "testsupport/SnippetFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace InlineParameterParser;
using SnippetFixtures::snippet;

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

struct InvocationCase
{
    const char *typed;
    const char *abbreviation;
    bool caseSensitive;
    std::optional<ParsedInlineInvocation> expected;
};

ParsedInlineInvocation invocation(const char *typedAbbreviation, QStringList arguments, bool closed)
{
    return ParsedInlineInvocation {str(typedAbbreviation), std::move(arguments), closed};
}

TEST(InlineParameterParser, ParsesInvocations)
{
    const InvocationCase cases[] = {
        {";mail<Anna<10:30<", ";mail", true, invocation(";mail", {str("Anna"), str("10:30")}, true)},
        {"abbr<a<<b", "abbr", true, invocation("abbr", {str("a"), QString(), str("b")}, false)},
        {"abbr<1\\<2>", "abbr", true, invocation("abbr", {str("1<2")}, true)},
        {"abbr<<", "abbr", true, invocation("abbr", {QString()}, true)},
        {"abbr<1>2", "abbr", true, invocation("abbr", {str("1>2")}, false)},
        {"abbr<1>", "abbr", true, invocation("abbr", {str("1")}, true)},
        {"abbr<a\\", "abbr", true, invocation("abbr", {str("a\\")}, false)},
        {"abbr<a\\\\b\\>", "abbr", true, invocation("abbr", {str("a\\b>")}, false)},
        {"MAIL<x", "mail", false, invocation("MAIL", {str("x")}, false)},
        {"MAIL<x", "mail", true, std::nullopt},
        {"abbr<", "abbr", true, std::nullopt},
        {"abbr", "abbr", true, std::nullopt},
        {"abbrx<a", "abbr", true, std::nullopt},
        {"abbr<a\nb", "abbr", true, std::nullopt},
        {"abbr<a\r", "abbr", true, std::nullopt},
        {"<a", "", true, std::nullopt},
        // Lengths count characters, and the abbreviation compares canonically.
        {"\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD<x", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", true,
            invocation("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", {str("x")}, false)},
        {"e\xCC\x81<x", "\xC3\xA9", true, invocation("e\xCC\x81", {str("x")}, false)},
        // Typed marker characters never reach an evaluation.
        {"abbr<a\xEE\x80\x80"
         "b<\xEE\x80\x83"
         "c\xEE\x80\x89",
            "abbr", true, invocation("abbr", {str("ab"), str("c")}, false)},
    };
    for (const InvocationCase &c : cases)
        EXPECT_EQ(parseInvocation(str(c.typed), str(c.abbreviation), c.caseSensitive), c.expected) << c.typed;
}

TEST(InlineParameterParser, FindsTheAddressedSnippet)
{
    Snippet shortOne = snippet(QStringLiteral(";m"), QStringLiteral("{{input}}"));
    Snippet mail = snippet(QStringLiteral(";mail"), QStringLiteral("Hi {{input:Name}}"));
    Snippet disabled = snippet(QStringLiteral(";mailer"), QStringLiteral("{{input}}"));
    disabled.isEnabled = false;
    Snippet deleted = snippet(QStringLiteral(";mails"), QStringLiteral("{{input}}"));
    deleted.deletedAt = SnippetFixtures::fixedTime();
    Snippet regex = snippet(QStringLiteral(";mai.*"), QStringLiteral("{{input}}"));
    regex.matchType = AbbreviationMatchType::Regex;
    Snippet noFields = snippet(QStringLiteral(";mailx"), QStringLiteral("{{snippet:;m}} {{date}}"));
    const QList<Snippet> library {shortOne, disabled, deleted, regex, noFields, mail};

    std::optional<MatchedInlineSnippet> match = findMatch(QStringLiteral(";mail<x"), library);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->snippet.id, mail.id);
    EXPECT_EQ(match->invocation.arguments, QStringList {QStringLiteral("x")});

    EXPECT_FALSE(findMatch(QStringLiteral(";mailer<x"), library)); // disabled, and ;m refuses it
    EXPECT_FALSE(findMatch(QStringLiteral(";mails<x"), library));
    EXPECT_FALSE(findMatch(QStringLiteral(";mailx<x"), library));
    EXPECT_FALSE(findMatch(QStringLiteral(";mail x"), library));

    // A refusal by the longer abbreviation is not rescued by a shorter one.
    Snippet strict = mail;
    strict.caseSensitivity = CaseSensitivity::Sensitive;
    EXPECT_FALSE(findMatch(QStringLiteral(";MAIL<x"), {shortOne, strict}));
    EXPECT_TRUE(findMatch(QStringLiteral(";MAIL<x"), {shortOne, mail}));

    // Equal lengths keep the list's order.
    Snippet twin = snippet(QStringLiteral(";MAIL"), QStringLiteral("{{select:a,b}}"));
    match = findMatch(QStringLiteral(";mail<a"), {twin, mail});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->snippet.id, twin.id);
}

TEST(InlineParameterParser, CountsParameterSlots)
{
    QSet<QString> names;
    EXPECT_EQ(countParameterSlots(u"{{input:name}} {{input:name}} {{input}} {{input}}", {}, {}, 0, names), 3);
    EXPECT_EQ(countParameterSlots(u"no macros", {}, {}, 0, names), 0);

    QHash<QString, Snippet> library;
    const auto lookup = [&library](const QString &abbreviation) -> std::optional<Snippet> {
        const auto found = library.constFind(abbreviation);
        return found == library.constEnd() ? std::nullopt : std::optional<Snippet>(*found);
    };

    // A snippet that includes itself is counted at the top and once nested:
    // the nested pass adds its unnamed field again but not its named one.
    library.insert(QStringLiteral(";self"),
        snippet(QStringLiteral(";self"), QStringLiteral("{{input:a}}{{input}}{{snippet:;self}}")));
    names.clear();
    EXPECT_EQ(countParameterSlots(library[QStringLiteral(";self")].content, lookup, {}, 0, names), 3);
    names.clear();
    EXPECT_EQ(countParameterSlots(library[QStringLiteral(";self")].content, {}, {}, 0, names), 2);

    // A chain of nested snippets is examined down to depth 10.
    for (int level = 0; level < 15; ++level) {
        const QString abbreviation = QStringLiteral(";n%1").arg(level);
        library.insert(
            abbreviation, snippet(abbreviation, QStringLiteral("{{optional}}{{snippet:;n%1}}").arg(level + 1)));
    }
    names.clear();
    EXPECT_EQ(countParameterSlots(library[QStringLiteral(";n0")].content, lookup, {}, 0, names), 11);

    // Scripts and other non-text snippets are not followed.
    Snippet script = snippet(QStringLiteral(";js"), QStringLiteral("{{input}}"));
    script.contentType = ContentType::JavaScript;
    library.insert(QStringLiteral(";js"), script);
    names.clear();
    EXPECT_EQ(countParameterSlots(u"{{snippet:;js}}{{select: Size :S}}", lookup, {}, 0, names), 1);
}

TEST(InlineParameterParser, BindsArgumentsToFields)
{
    const auto field = [](FillInField::FillInType type, const char *key, const char *defaultValue) {
        return FillInField::make(std::move(type), str(key), str(key), str(defaultValue));
    };
    const QList<FillInField> fields {
        field(FillInField::SingleLine {}, "a", "da"),
        field(FillInField::MultiLine {}, "a", "other"),
        field(FillInField::SingleLine {}, "b", "db"),
        field(FillInField::Dropdown {{str("Red"), str("Blue")}}, "colour", "Red"),
        field(FillInField::Checkbox {}, "sign", "false"),
        field(FillInField::Checkbox {}, "extra", "true"),
    };
    const QHash<QString, QString> bound
        = bindArguments(fields, {str("x\xEE\x80\x82"), QString(), str("blue"), str(" Yes\t"), str("maybe")});
    EXPECT_EQ(bound,
        (QHash<QString, QString> {{str("a"), str("x")}, {str("b"), str("db")}, {str("colour"), str("Blue")},
            {str("sign"), str("true")}, {str("extra"), str("true")}}));

    EXPECT_EQ(bindArguments(fields, {str("1"), str("2"), str("green"), str("off"), str("0"), str("ignored")}),
        (QHash<QString, QString> {{str("a"), str("1")}, {str("b"), str("2")}, {str("colour"), str("green")},
            {str("sign"), str("false")}, {str("extra"), str("false")}}));
    EXPECT_TRUE(bindArguments({}, {str("x")}).isEmpty());
}

} // namespace
