#include "base/StrftimeFormatter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ConversionCase
{
    const char *name;
    QString format;
    QString pattern;
};

class StrftimeConversion : public ::testing::TestWithParam<ConversionCase>
{ };

TEST_P(StrftimeConversion, ConvertsToDatePattern)
{
    EXPECT_EQ(StrftimeFormatter::convertStrftimeFormat(GetParam().format), GetParam().pattern);
}

INSTANTIATE_TEST_SUITE_P(Formats, StrftimeConversion,
    ::testing::Values(ConversionCase {"DatePatternUnchanged", "yyyy-MM-dd", "yyyy-MM-dd"},
        ConversionCase {"AmPmLetterIsPatternLetter", "h:mm a", "h:mm a"},
        ConversionCase {"QuotedWordSkipped", "EEEE 'at' h", "EEEE 'at' h"},
        ConversionCase {"PlainWordQuoted", "Hello", "'Hello'"},
        ConversionCase {"DateAndTime", "%Y-%m-%d %H:%M", "yyyy-MM-dd HH:mm"},
        ConversionCase {"TwelveHour", "%I:%M %p", "hh:mm a"}, ConversionCase {"HourWithoutZero", "%1I:%M", "h:mm"},
        ConversionCase {"EachWordQuoted", "Today is %A", "'Today' 'is' EEEE"},
        ConversionCase {"UnknownCodeLiteral", "Week %U", "'Week' %'U'"},
        ConversionCase {"ApostropheDoubled", "%H o'clock", "HH 'o''clock'"},
        ConversionCase {"TrailingPercent", "100%", "100%"}, ConversionCase {"DoubledPercent", "%%", "%"},
        ConversionCase {"RuntimeCodesKept", "%A %w", "EEEE %w"}, ConversionCase {"LineFeedAndTab", "%n%t", "\n\t"},
        ConversionCase {"NonLatinLettersQuoted", "%d日", "dd'日'"}, ConversionCase {"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct PatternTestCase
{
    const char *name;
    QString text;
    bool isPattern;
};

class DatePatternRecognition : public ::testing::TestWithParam<PatternTestCase>
{ };

TEST_P(DatePatternRecognition, AcceptsOnlyPatternLetters)
{
    EXPECT_EQ(StrftimeFormatter::isDatePattern(GetParam().text), GetParam().isPattern);
}

INSTANTIATE_TEST_SUITE_P(Texts, DatePatternRecognition,
    ::testing::Values(PatternTestCase {"Pattern", "yyyy", true},
        PatternTestCase {"QuotedForeignLetters", "HH 'Uhr'", true},
        PatternTestCase {"DoubledApostrophe", "h''b", false}, PatternTestCase {"ForeignLetter", "yyyy b", false},
        PatternTestCase {"OnlyQuoted", "'yyyy'", false}, PatternTestCase {"NoLetters", "12:30", false},
        PatternTestCase {"Empty", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct RenderCase
{
    const char *name;
    QString format;
    QString rendered;
};

// 2026-03-04 13:50:45 in New York, a Wednesday.
const QDateTime wednesdayAfternoon = QDateTime::fromSecsSinceEpoch(1772650245, Qt::UTC);

std::unique_ptr<icu::TimeZone> zone(const char *id)
{
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(id));
}

class StrftimeRendering : public ::testing::TestWithParam<RenderCase>
{ };

TEST_P(StrftimeRendering, RendersLikeGnuDate)
{
    const auto newYork = zone("America/New_York");
    EXPECT_EQ(
        StrftimeFormatter::formatDateStrftime(wednesdayAfternoon, GetParam().format, icu::Locale("en_US"), *newYork),
        GetParam().rendered);
}

// Expected texts are what `TZ=America/New_York LC_ALL=C date -d @1772650245
// +<format>` prints, except where a row says otherwise.
INSTANTIATE_TEST_SUITE_P(Formats, StrftimeRendering,
    ::testing::Values(RenderCase {"IsoDateAndTime", "%Y-%m-%d %H:%M", "2026-03-04 13:50"},
        RenderCase {"TwelveHour", "%I:%M %p", "01:50 PM"}, RenderCase {"HourWithoutZero", "%1I:%M", "1:50"},
        RenderCase {"WeekdayNameAndNumber", "%A %w", "Wednesday 3"}, RenderCase {"Names", "%B %b %a", "March Mar Wed"},
        RenderCase {"DayOfYear", "%j", "063"}, RenderCase {"TimeShortcuts", "%T %R %F", "13:50:45 13:50 2026-03-04"},
        RenderCase {"ZoneNameAndOffset", "%Z %z", "EST -0500"}, RenderCase {"TwoDigitYearAndSeconds", "%y %S", "26 45"},
        RenderCase {"TrailingPercent", "100%", "100%"}, RenderCase {"DoubledPercent", "%%", "%"},
        RenderCase {"EscapedWeekdayCode", "%%w", "%w"}, RenderCase {"PercentThenWeekday", "%%%w", "%3"},
        RenderCase {"LiteralWords", "Today is %A", "Today is Wednesday"},
        RenderCase {"Apostrophe", "%H o'clock", "13 o'clock"},
        // date pads %e with a blank; ours never pads.
        RenderCase {"DayWithoutPadding", "%e", "4"}, RenderCase {"UnknownCodeStaysLiteral", "Week %U", "Week %U"},
        RenderCase {"DatePatternAsIs", "yyyy", "2026"}, RenderCase {"PlainWord", "Hello", "Hello"},
        // ICU's medium date and time for en_US, with its narrow no-break space.
        RenderCase {"LocaleDateAndTime", "%c", u"Mar 4, 2026, 1:50:45\u202FPM"_qs}, RenderCase {"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StrftimeRendering, WeekdayNumberFollowsTheTimeZone)
{
    // 2026-03-07 18:50:45 UTC: Saturday in New York, Sunday in Kiritimati (UTC+14).
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1772909445, Qt::UTC);
    EXPECT_EQ(
        StrftimeFormatter::formatDateStrftime(moment, u"%w", icu::Locale("en_US"), *zone("America/New_York")), "6");
    EXPECT_EQ(
        StrftimeFormatter::formatDateStrftime(moment, u"%w", icu::Locale("en_US"), *zone("Pacific/Kiritimati")), "0");
}

TEST(StrftimeRendering, UsesTheGivenLocale)
{
    EXPECT_EQ(StrftimeFormatter::formatDateStrftime(
                  wednesdayAfternoon, u"%A %d %B", icu::Locale("de_DE"), *zone("Europe/Berlin")),
        "Mittwoch 04 März");
}

} // namespace
