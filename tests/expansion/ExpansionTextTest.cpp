#include "testsupport/QtPrinters.h"
#include "expansion/ExpansionText.h"
#include "expansion/SmartCase.h"

#include <gtest/gtest.h>

namespace {

struct CaptureCase
{
    const char *content;
    QStringList groups;
    const char *expected;
};

class CaptureGroupTest : public ::testing::TestWithParam<CaptureCase>
{ };

TEST_P(CaptureGroupTest, SubstitutesOnlyGroupsInRange)
{
    const CaptureCase &c = GetParam();
    EXPECT_EQ(ExpansionText::substituteCaptureGroups(QString::fromUtf8(c.content), QStringLiteral("12kg"), c.groups),
        QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, CaptureGroupTest,
    ::testing::Values(CaptureCase {"$1-$2", {"a", "b"}, "a-b"}, CaptureCase {"$3", {"a", "b"}, "$3"},
        CaptureCase {"cost $", {}, "cost $"}, CaptureCase {"[$0]", {}, "[12kg]"}, CaptureCase {"$01", {"a"}, "a"},
        CaptureCase {"$$1", {"a"}, "$a"}, CaptureCase {"$x", {"a"}, "$x"},
        // Arabic-Indic digits are numbers too; a vulgar fraction is numeric but not decimal.
        CaptureCase {"$\u0661", {"a"}, "a"}, CaptureCase {"$\u00bd", {"a"}, "$\u00bd"},
        CaptureCase {"$99999999999999999999999", {"a"}, "$99999999999999999999999"}, CaptureCase {"", {"a"}, ""}));

struct SplitCase
{
    const char *text;
    QList<qsizetype> positions;
    QStringList expected;
};

class SplitAtOffsetsTest : public ::testing::TestWithParam<SplitCase>
{ };

TEST_P(SplitAtOffsetsTest, CutsAtCharacterPositions)
{
    const SplitCase &c = GetParam();
    EXPECT_EQ(ExpansionText::splitAtOffsets(QString::fromUtf8(c.text), c.positions), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitAtOffsetsTest,
    ::testing::Values(SplitCase {"abcdef", {4, 2}, {"ab", "cd", "ef"}}, SplitCase {"abcdef", {10}, {"abcdef", ""}},
        SplitCase {"abcdef", {}, {"abcdef"}}, SplitCase {"abc", {1, 1}, {"a", "", "bc"}},
        SplitCase {"abc", {-3}, {"", "abc"}}, SplitCase {"abc", {3, 7, 9}, {"abc", "", "", ""}},
        // A family emoji is one character, however many code units it takes.
        SplitCase {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {2},
            {"a\U0001F468\u200D\U0001F469\u200D\U0001F467", "b"}}));

TEST(MacroFailureMessageTest, CountsDistinctTextsAndShowsTheFirst)
{
    EXPECT_EQ(ExpansionText::macroFailureMessage({}), QString());
    EXPECT_EQ(ExpansionText::macroFailureMessage({"e1"}), QStringLiteral("Macro failed: e1"));
    EXPECT_EQ(ExpansionText::macroFailureMessage({"e1", "e1"}), QStringLiteral("Macro failed: e1"));
    EXPECT_EQ(ExpansionText::macroFailureMessage({"e1", "e1", "e2"}), QStringLiteral("2 macros failed: e1"));
}

struct StyleCase
{
    const char *typed;
    const char *abbreviation;
    CaseSensitivity sensitivity;
    SmartCase::Style expected;
};

class SmartCaseStyleTest : public ::testing::TestWithParam<StyleCase>
{ };

TEST_P(SmartCaseStyleTest, FollowsTheTypedLetters)
{
    const StyleCase &c = GetParam();
    EXPECT_EQ(
        SmartCase::style(QString::fromUtf8(c.typed), QString::fromUtf8(c.abbreviation), c.sensitivity), c.expected);
}

using enum SmartCase::Style;
INSTANTIATE_TEST_SUITE_P(Table, SmartCaseStyleTest,
    ::testing::Values(StyleCase {"SIG", "sig", CaseSensitivity::Auto, AllUppercase},
        StyleCase {";SIG", ";sig", CaseSensitivity::Auto, AllUppercase},
        StyleCase {"Sig", "sig", CaseSensitivity::Auto, Capitalized},
        StyleCase {"sIg", "sig", CaseSensitivity::Auto, None}, StyleCase {"sig", "sig", CaseSensitivity::Auto, None},
        StyleCase {"SIG", "sig", CaseSensitivity::Sensitive, None},
        StyleCase {"SIG", "sig", CaseSensitivity::Insensitive, None},
        StyleCase {"X", "x", CaseSensitivity::Auto, Capitalized}, StyleCase {"SIG", "Sig", CaseSensitivity::Auto, None},
        StyleCase {";1", ";1", CaseSensitivity::Auto, None},
        StyleCase {"\u00c9T\u00c9", "\u00e9t\u00e9", CaseSensitivity::Auto, AllUppercase}));

struct ApplyCase
{
    const char *content;
    SmartCase::Style style;
    const char *expected;
};

class SmartCaseApplyTest : public ::testing::TestWithParam<ApplyCase>
{ };

TEST_P(SmartCaseApplyTest, ChangesOnlyLiteralText)
{
    const ApplyCase &c = GetParam();
    EXPECT_EQ(SmartCase::apply(QString::fromUtf8(c.content), c.style), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, SmartCaseApplyTest,
    ::testing::Values(ApplyCase {"best regards", AllUppercase, "BEST REGARDS"},
        ApplyCase {"best regards", Capitalized, "Best regards"},
        ApplyCase {"{{date}} best regards", Capitalized, "{{date}} best regards"},
        ApplyCase {"{{cursor}}best regards", Capitalized, "{{cursor}}Best regards"},
        ApplyCase {"- best", Capitalized, "- Best"},
        ApplyCase {"Hi {{input:name}}!", AllUppercase, "HI {{input:name}}!"},
        ApplyCase {"stra\u00dfe", AllUppercase, "STRASSE"}, ApplyCase {"abc", None, "abc"}));

} // namespace
