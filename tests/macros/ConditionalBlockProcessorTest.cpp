#include "macros/ConditionalBlockProcessor.h"
#include "macros/MacroParser.h"
#include "macros/MarkerCharacters.h"

#include "MacroTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using ConditionalBlockProcessor::resolve;
using ConditionalBlockProcessor::Variables;

// Test texts write the markers as circled digits: (1) if, (2) condition end,
// (3) else-if, (4) else, (5) end of block.
QString marked(const char *text)
{
    QString result = QString::fromUtf8(text);
    result.replace(QString::fromUtf8("\u2460"), QChar(MarkerCharacters::conditionalIf));
    result.replace(QString::fromUtf8("\u2461"), QChar(MarkerCharacters::conditionEnd));
    result.replace(QString::fromUtf8("\u2462"), QChar(MarkerCharacters::conditionalElseIf));
    result.replace(QString::fromUtf8("\u2463"), QChar(MarkerCharacters::conditionalElse));
    result.replace(QString::fromUtf8("\u2464"), QChar(MarkerCharacters::conditionalEnd));
    return result;
}

Variables x(const char *value)
{
    return {{QStringLiteral("x"), QString::fromUtf8(value)}};
}

struct BlockCase
{
    const char *label;
    const char *text;
    Variables variables;
    const char *expected;
};

TEST(ConditionalBlockProcessor, ChoosesOneBranch)
{
    const char *chain = "<\u2460x == 1\u2461A\u2462x == 2\u2461B\u2463C\u2464>";
    const BlockCase cases[] = {
        {"first branch", chain, x("1"), "<A>"},
        {"else-if branch", chain, x("2"), "<B>"},
        {"else branch", chain, x("3"), "<C>"},
        {"no branch holds and no else", "<\u2460x\u2461A\u2464>", x("0"), "<>"},
        {"nested block in a chosen branch", "\u2460x\u2461a\u2460x == 1\u2461b\u2463c\u2464d\u2464", x("1"), "abd"},
        {"nested block in a dropped branch", "\u2460x == 2\u2461a\u2460x == 1\u2461b\u2464\u2463e\u2464", x("1"), "e"},
        {"a second else after an else is never chosen", "\u2460x == 2\u2461a\u2463b\u2463c\u2464", x("1"), "b"},
        {"stray else, else-if and end are removed", "a\u2463b\u2462x\u2461c\u2464d", x("1"), "abcd"},
        {"stray condition end is removed", "a\u2461b", {}, "ab"},
        {"an unclosed block runs to the end", "a\u2460x == 2\u2461b", x("1"), "a"},
        {"an if whose condition never closes is dropped", "a\u2460x == 1\u2464b", x("1"), "ab"},
        {"an unclosed else-if condition is false", "\u2460x == 2\u2461a\u2462x == 1\u2464b", x("1"), "b"},
        {"optional-section markers are ordinary text", "\u2460x\u2461\xEE\x80\x80k\u2464", x("1"), "\xEE\x80\x80k"},
        {"a prepended mark cannot hide a marker", "<\u0602\u2460x == 2\u2461A\u2464>", x("1"), "<>"},
    };
    for (const BlockCase &c : cases)
        EXPECT_EQ(resolve(marked(c.text), c.variables).text, QString::fromUtf8(c.expected)) << c.label;
}

TEST(ConditionalBlockProcessor, LeavesTextWithoutMarkersAlone)
{
    const QString text = QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x91\x8B");
    const ResolvedText resolved = resolve(text, {});
    EXPECT_EQ(resolved.text, text);
    EXPECT_EQ(resolved.offsets, (QList<qsizetype> {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(resolved.visibility, QList<bool>(8, true));
}

TEST(ConditionalBlockProcessor, MapsPositionsInCharacters)
{
    // Emoji with a skin tone, then an if (x) e-acute else A end, then a flag.
    // Characters: 0 wave, 1 if, 2 x, 3 cond-end, 4 e+accent, 5 else, 6 A, 7 end, 8 flag.
    const QString text
        = marked("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD\u2460x\u2461e\xCC\x81\u2463A\u2464\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");

    const ResolvedText chosen = resolve(text, x("yes"));
    EXPECT_EQ(chosen.text,
        QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"
                          "e\xCC\x81\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
    EXPECT_EQ(chosen.offsets, (QList<qsizetype> {0, 1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(chosen.visibility, (QList<bool> {true, true, true, true, true, true, false, false, true, true}));

    const ResolvedText other = resolve(text, x("no"));
    EXPECT_EQ(other.text,
        QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"
                          "A\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"));
    EXPECT_EQ(other.offsets, (QList<qsizetype> {0, 1, 1, 1, 1, 1, 1, 2, 2, 3}));
    // A caret in the dropped branch (4) is not visible; the one after the
    // block (8) is visible again and lands right after the A. Positions in the
    // condition (2, 3) keep the enclosing level's state; no caret can be there.
    EXPECT_EQ(other.visibility, (QList<bool> {true, true, true, true, false, false, true, true, true, true}));
}

TEST(ConditionalBlockProcessor, SurvivesDeepNesting)
{
    const int depth = 20'000;
    const QString text
        = marked("\u2460x\u2461").repeated(depth) + QStringLiteral("in") + marked("\u2464").repeated(depth);
    EXPECT_EQ(resolve(text, x("1")).text, QStringLiteral("in"));
}

TEST(ConditionalBlockProcessor, DropsUnbalancedConditionalMacros)
{
    const auto kinds = [](const QList<ParsedMacro> &macros) {
        QList<qsizetype> indices;
        for (const ParsedMacro &macro : macros)
            indices.append(qsizetype(macro.type.index()));
        return indices;
    };
    const auto balanced = [&](const char *text) {
        return kinds(ConditionalBlockProcessor::balancedConditionalMacros(MacroParser::parse(QString::fromUtf8(text))));
    };
    const qsizetype ifKind = MacroType(Macro::ConditionalIf {}).index();
    const qsizetype elseIfKind = MacroType(Macro::ConditionalElseIf {}).index();
    const qsizetype elseKind = MacroType(Macro::ConditionalElse {}).index();
    const qsizetype endKind = MacroType(Macro::ConditionalEnd {}).index();
    const qsizetype cursorKind = MacroType(Macro::Cursor {}).index();

    EXPECT_EQ(balanced("{{else}}{{if:a}}{{/if}}{{/if}}"), (QList<qsizetype> {ifKind, endKind}));
    EXPECT_EQ(
        balanced("{{if:a}}{{elseif:b}}{{if:c}}{{cursor}}{{/if}}"), (QList<qsizetype> {ifKind, cursorKind, endKind}));
    EXPECT_EQ(
        balanced("{{if:a}}{{else}}{{elif:b}}{{endif}}"), (QList<qsizetype> {ifKind, elseKind, elseIfKind, endKind}));

    const QList<ParsedMacro> whole = MacroParser::parse(QStringLiteral("{{if:a}}{{cursor}}{{/if}}"));
    EXPECT_EQ(ConditionalBlockProcessor::balancedConditionalMacros(whole), whole);
}

TEST(ConditionalBlockProcessor, RecognisesItsMarkers)
{
    EXPECT_FALSE(ConditionalBlockProcessor::containsMarker(marked("a\xEE\x80\x82\xEE\x80\x88")));
    EXPECT_TRUE(ConditionalBlockProcessor::containsMarker(marked("a\u2463")));
    for (char16_t c = 0xE003; c <= 0xE007; ++c)
        EXPECT_TRUE(ConditionalBlockProcessor::isMarker(QChar(c)));
    EXPECT_FALSE(ConditionalBlockProcessor::isMarker(QChar(0xE002)));
    EXPECT_FALSE(ConditionalBlockProcessor::isMarker(QChar(0xE008)));
}

} // namespace
