#include "ui/library/StatisticsFormatting.h"
#include "ui/library/HelpView.h"

#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using namespace StatisticsFormatting;

TEST(StatisticsFormatting, FiguresUseAPointInEveryLocale)
{
    const struct
    {
        qint64 count;
        const char *number;
        const char *time;
    } cases[] = {
        {0, "0", "<1 min"},
        {199, "199", "<1 min"},
        {200, "200", "1 min"},
        {500, "500", "2 min"}, // 2.5 minutes: ties go to the even neighbour
        {999, "999", "5 min"},
        {1000, "1.0K", "5 min"},
        {11900, "11.9K", "60 min"},
        {12000, "12.0K", "1.0 hrs"},
        {30000, "30.0K", "2.5 hrs"},
        {999999, "1000.0K", "83.3 hrs"},
        {1000000, "1.0M", "83.3 hrs"},
        {2500000, "2.5M", "208.3 hrs"},
    };
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        if (!std::setlocale(LC_ALL, locale))
            continue; // the German locale is not installed everywhere
        for (const auto &c : cases) {
            EXPECT_EQ(formatNumber(c.count), QString::fromLatin1(c.number)) << locale << " " << c.count;
            EXPECT_EQ(formatTimeSaved(c.count), QString::fromLatin1(c.time)) << locale << " " << c.count;
        }
        EXPECT_EQ(averageUses(7, 2), QStringLiteral("3.5")) << locale;
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(averageUses(5, 0), QStringLiteral("0.0"));
}

TEST(StatisticsFormatting, UsagePercentCountsInWholeNumbers)
{
    const struct
    {
        qint64 used;
        qint64 total;
        int percent;
    } cases[] = {{0, 0, 0}, {1, 3, 33}, {2, 3, 66}, {29, 100, 29}, {57, 100, 57}, {3, 3, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(usagePercent(c.used, c.total), c.percent) << c.used << "/" << c.total;
}

TEST(HelpShortcutText, JoinsTheSpokenKeysWithPlus)
{
    const CharacterForKeyCode usLayout = [](quint16) { return std::optional<QString>(); };
    EXPECT_EQ(HelpView::shortcutText(KeyboardShortcut {}, usLayout), QStringLiteral("Super + Shift + T"));
    EXPECT_EQ(HelpView::shortcutText(
                  KeyboardShortcut {QStringLiteral("space"), ModifierFlags::Control | ModifierFlags::Option}, usLayout),
        QStringLiteral("Control + Alt + Space"));
}

} // namespace
