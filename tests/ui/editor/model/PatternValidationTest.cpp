#include "ui/editor/model/PatternValidation.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const PatternValidation &validation, std::ostream *out)
{
    *out << (validation.isValid ? "valid, " : "invalid, ") << validation.groupCount << " groups, "
         << validation.error.value_or(QStringLiteral("no error")).toStdString();
}

namespace {

struct PatternCase
{
    const char *pattern;
    PatternValidation expected;
};

class PatternValidationTest : public ::testing::TestWithParam<PatternCase>
{ };

TEST_P(PatternValidationTest, SaysWhetherAndWhyAPatternCompiles)
{
    EXPECT_EQ(validatePattern(QString::fromUtf8(GetParam().pattern)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternValidationTest,
    ::testing::Values(PatternCase {"", {false, 0, QStringLiteral("Pattern is empty")}},
        PatternCase {"   ", {true, 0, std::nullopt}}, PatternCase {"tel:(\\d{3})-(\\d{4})", {true, 2, std::nullopt}},
        PatternCase {"(?:a)(b)", {true, 1, std::nullopt}},
        PatternCase {"ab(c", {false, 0, QStringLiteral("Unbalanced parenthesis at character 5.")}},
        PatternCase {"[z-a]", {false, 0, QStringLiteral("Character range in the wrong order at character 5.")}},
        // Offsets count characters: the accent and the emoji are one each.
        PatternCase {"e\u0301👍🏽)", {false, 0, QStringLiteral("Unbalanced parenthesis at character 4.")}},
        PatternCase {
            "a\nb{2,1}", {false, 0, QStringLiteral("Repetition maximum below its minimum at line 2, character 7.")}}));

} // namespace
