#include "ui/editor/model/MacroHints.h"

#include "testsupport/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

struct HintCase
{
    const char *content;
    QStringList names;
};

class MacroHintsTest : public ::testing::TestWithParam<HintCase>
{ };

QStringList names(const QList<DetectedMacro> &found)
{
    QStringList result;
    for (const DetectedMacro &macro : found)
        result << macro.name;
    return result;
}

TEST_P(MacroHintsTest, FindsEachCommonMacroOnceInAFixedOrder)
{
    EXPECT_EQ(names(detectMacros(QString::fromUtf8(GetParam().content))), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Contents, MacroHintsTest,
    ::testing::Values(HintCase {"Hello {{input:name}}", {}},
        HintCase {
            "{{cursor}} then {{clipboard}} {{clipboard}}", {QStringLiteral("clipboard"), QStringLiteral("cursor")}},
        HintCase {"{{Clipboard}} {{clipboard}", {}},
        HintCase {"{{selection}} {{selected-text}}", {QStringLiteral("selected")}},
        HintCase {"{{time:short}} {{date+7d}}", {QStringLiteral("date"), QStringLiteral("time")}}));

TEST(MacroHintPreviews, ShowTodayInTheDefaultStylesAndSayWhatTheOthersDo)
{
    const DateEnvironment environment
        = DateEnvironment::fixed(QDateTime(QDate(2026, 1, 19), QTime(14, 30), QTimeZone::utc()), "en_US", "UTC");
    const QList<DetectedMacro> found
        = detectMacros(u"{{date:short}} {{time}} {{selected}} {{cursor}} {{clipboard}}", environment);
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found[0].preview, QStringLiteral("January 19, 2026")) << "the long date, not the short one";
    EXPECT_EQ(found[1].preview, QStringLiteral("2:30\u202fPM"));
    EXPECT_EQ(found[2].preview, QStringLiteral("Pastes clipboard content"));
    EXPECT_EQ(found[3].preview, QStringLiteral("Inserts currently selected text"));
    EXPECT_EQ(found[4].preview, QStringLiteral("Places cursor here"));
}

TEST(MacroCatalogue, HoldsThirtyOneEntriesInFourCategories)
{
    QStringList titles;
    int entries = 0;
    for (const MacroCategory &category : macroCatalogue()) {
        titles << category.title;
        entries += int(category.macros.size());
    }
    EXPECT_EQ(titles,
        QStringList({QStringLiteral("Date & Time"), QStringLiteral("User Input"), QStringLiteral("Utilities"),
            QStringLiteral("Keystrokes")}));
    EXPECT_EQ(entries, 31);
    EXPECT_EQ(macroCatalogue()[1].macros[4].syntax, QStringLiteral("{{optional:name}}...{{/optional}}"));
}

} // namespace
