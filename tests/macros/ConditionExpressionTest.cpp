#include "macros/ConditionExpression.h"

#include "MacroTestPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ConditionalBlockProcessor::evaluateCondition;
using ConditionalBlockProcessor::Variables;

const Variables &variables()
{
    static const Variables values {
        {QStringLiteral("name"), QStringLiteral("Ada")},
        {QStringLiteral("lang"), QStringLiteral("de")},
        {QStringLiteral("t1"), QStringLiteral("yes")},
        {QStringLiteral("f1"), QString()},
        {QStringLiteral("blank"), QStringLiteral(" \t")},
        {QStringLiteral("zero"), QStringLiteral("0")},
        {QStringLiteral("answer"), QStringLiteral("No")},
        {QStringLiteral("shout"), QStringLiteral("FALSE")},
        {QStringLiteral("band"), QStringLiteral("rock")},
        {QStringLiteral("song"), QStringLiteral("rock and roll")},
        {QStringLiteral("pair"), QStringLiteral("a || b")},
        {QStringLiteral("x"), QStringLiteral("z")},
        {QStringLiteral("spaced"), QStringLiteral("b c")},
        {QStringLiteral("quote"), QStringLiteral("it's")},
        {QStringLiteral("subject"), QStringLiteral("URGENT: fix the build")},
        {QStringLiteral("n10"), QStringLiteral("10")},
        {QStringLiteral("n10a"), QStringLiteral("10a")},
        {QStringLiteral("hex"), QStringLiteral("0x10")},
        {QStringLiteral("nan"), QStringLiteral("nan")},
        {QStringLiteral("code"), QStringLiteral("ABC")},
        {QStringLiteral("a"), QStringLiteral("same")},
        {QStringLiteral("b"), QStringLiteral("same")},
        {QStringLiteral("== x"), QStringLiteral("yes")},
        {QStringLiteral("accent"), QString::fromUtf8("\xC3\xA9")},
        {QStringLiteral("slow"), QStringLiteral("a").repeated(40) + QStringLiteral("!")},
        {QStringLiteral("backtracking"), QStringLiteral("(a+)+$")},
    };
    return values;
}

struct ConditionCase
{
    const char *condition;
    bool expected;
};

TEST(ConditionExpression, EvaluatesConditions)
{
    const ConditionCase cases[] = {
        // Bare values and truth words.
        {"", false},
        {"   ", false},
        {"name", true},
        {"unknown", false},
        {"blank", false},
        {"zero", false},
        {"answer", false},
        {"shout", false},
        {"YES", true},
        {"No", false},
        {"1", true},
        {"maybe", false},
        {"NAME", true}, // an unknown name is looked up ignoring letter case
        // Negation.
        {"!name", false},
        {"!!name", true},
        {"not name", false},
        {"not(name)", false},
        {"NOT f1", true},
        {"nothing", false}, // a bare variable, not "not hing"
        {"!x == y", true},
        {"!x == z", false},
        // Grouping and precedence.
        {"t1 || f1 && f1", true},
        {"(t1 || f1) && f1", false},
        {"(f1) || (t1)", true},
        {"f1 or t1", true},
        {"t1 AND f1", false},
        {"t1 And t1", true},
        {"orange", false},
        {"t1 ||", true},
        {"f1 ||", false},
        {"((( t1 )))", true},
        {"(t1) && (f1", false},
        // Separators inside quotes do not split; unquoted words split anywhere.
        {"pair == 'a || b'", true},
        {"song == 'rock and roll'", true},
        {"band == rock and roll", false},
        // Comparisons: a bare right side is literal, $ makes it a variable.
        {"lang == de", true},
        {"lang = de", true},
        {"lang != de", false},
        {"lang == DE", false},
        {"lang ~= DE", true},
        {"'de' == lang", false},
        {"'b' == b", true},
        {"unknown == b", false},
        {"$a == $b", true},
        {"a == b", false},
        {"lang >= de", true},
        {"lang >= dz", false},
        {"lang <= dz", true},
        {"== x", true}, // nothing on the left: the whole text is a variable name
        {"accent == e\xCC\x81", true},
        // Membership and containment.
        {"spaced IN [a, 'b c']", true},
        {"x in (a, z)", true},
        {"x in (a; 'z')", true},
        {"x in (a, b)", false},
        {"x in ()", false},
        {"f1 in ()", false},
        {"quote in ('it\\'s', b)", true},
        {"subject CONTAINS urgent", true},
        {"subject contains ''", false},
        {"f1 contains ''", true},
        {"subject ~~ BUILD", true},
        {"subject ~~ ''", false},
        // Numbers compare as numbers only when both sides are numbers.
        {"n10 > 9", true},
        {"n10a > 9", false},
        {"n10 > 2.5", true},
        {"hex > 15", true},
        {"n10 > 1e1", false},
        {"n10 >= 1e1", true},
        {"nan < 1", false},
        {"nan >= 1", false},
        {"n10 < 2,5", true},
        // Regular expressions; a pattern that does not compile or runs too long is false.
        {"code =~ ^[A-Z]+$", true},
        {"code =~ ^[a-z]+$", false},
        {"code =~ [", false},
        {"slow =~ $backtracking", false},
        {"slow =~ (a+)+!", true},
    };
    for (const ConditionCase &c : cases)
        EXPECT_EQ(evaluateCondition(QString::fromUtf8(c.condition), variables()), c.expected) << c.condition;
}

TEST(ConditionExpression, BoundsNestingButNotNegationRuns)
{
    const auto nested = [](int depth) {
        return QStringLiteral("(").repeated(depth) + QStringLiteral("t1") + QStringLiteral(")").repeated(depth);
    };
    EXPECT_TRUE(evaluateCondition(nested(50), variables()));
    EXPECT_FALSE(evaluateCondition(nested(100), variables()));
    EXPECT_TRUE(evaluateCondition(QStringLiteral("!").repeated(20'001) + QStringLiteral("f1"), variables()));
}

TEST(ConditionExpression, SplitsAndUnquotes)
{
    using namespace ConditionalBlockProcessor;
    EXPECT_EQ(splitTopLevel(u"a || (b || c) || \"d || e\"", {u"||"}),
        QStringList({QStringLiteral("a"), QStringLiteral("(b || c)"), QStringLiteral("\"d || e\"")}));
    EXPECT_EQ(splitTopLevel(u"a OR b or c", {u" OR "}),
        QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(stripEnclosingParentheses(u"(a) || (b)"), std::nullopt);
    EXPECT_EQ(stripEnclosingParentheses(u"( (a) || ')' )"), QStringLiteral("(a) || ')'"));
    EXPECT_EQ(stripEnclosingParentheses(u"((a)"), std::nullopt);

    const auto equals = splitAtOperator(u"a >= b = c", u"=", false);
    ASSERT_TRUE(equals);
    EXPECT_EQ(equals->left, QStringLiteral("a >= b"));
    EXPECT_EQ(equals->right, QStringLiteral("c"));
    EXPECT_FALSE(splitAtOperator(u"a >= b", u"=", false));
    EXPECT_FALSE(splitAtOperator(u"'a == b'", u"==", false));

    EXPECT_EQ(unquote(u" \"say \\\"hi\\\" \\\\ now\" "), QStringLiteral("say \"hi\" \\ now"));
    EXPECT_EQ(unquote(u"'x\""), QStringLiteral("'x\""));
    EXPECT_EQ(splitList(u"a, b,"), QStringList({QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(splitList(u"'a,b'; \"c\\\"\""), QStringList({QStringLiteral("'a,b'"), QStringLiteral("\"c\\\"\"")}));
    EXPECT_EQ(splitList(u""), QStringList());
}

TEST(ConditionExpression, ReadsNumbersAsTheCLocaleDoes)
{
    using ConditionalBlockProcessor::numberValue;
    EXPECT_EQ(numberValue(u"1.5"), 1.5);
    EXPECT_EQ(numberValue(u"-2e3"), -2000.0);
    EXPECT_EQ(numberValue(u"+0x10"), 16.0);
    EXPECT_TRUE(std::isinf(numberValue(u"-Infinity").value_or(0)));
    EXPECT_TRUE(std::isnan(numberValue(u"NaN").value_or(0)));
    for (const char16_t *notANumber : {u"", u" 1", u"\t1", u"1 ", u"1,5", u"1.5.", u"\u0661", u"abc"})
        EXPECT_FALSE(numberValue(notANumber)) << QString::fromUtf16(notANumber).toStdString();
    EXPECT_FALSE(numberValue(QStringView(u"1\0"
                                         "2",
        3))); // strtod would stop at the NUL
}

} // namespace
