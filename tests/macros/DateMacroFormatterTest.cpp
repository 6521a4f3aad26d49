#include "macros/DateMacroFormatter.h"
#include "macros/PresetFormatterCache.h"

#include "base/IcuString.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(const char *isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
}

QString formatDate(const char *isoUtc, const char *zone, std::optional<QString> format,
    std::optional<DateOffset> offset, DateMacroKind kind, const char *locale = "en_US")
{
    return DateMacroFormatter(DateEnvironment::fixed(at(isoUtc), locale, zone)).formatDate(format, offset, kind);
}

DateOffset offset(qint64 value, DateOffsetUnit unit)
{
    return DateOffset {value, unit};
}

struct OffsetCase
{
    const char *name;
    const char *nowUtc;
    DateOffset offset;
    QString expected; // as {{now:iso}} writes it, in Berlin
};

class DateOffsets : public ::testing::TestWithParam<OffsetCase>
{ };

TEST_P(DateOffsets, FollowTheCalendar)
{
    EXPECT_EQ(formatDate(GetParam().nowUtc, "Europe/Berlin", u"iso"_qs, GetParam().offset, DateMacroKind::DateTime),
        GetParam().expected);
}

using U = DateOffsetUnit;
INSTANTIATE_TEST_SUITE_P(Calendar, DateOffsets,
    ::testing::Values(
        OffsetCase {"MonthClampsToLastDay", "2026-01-31T09:15:30Z", offset(1, U::Months), "2026-02-28T10:15:30+01:00"},
        OffsetCase {"MonthIntoLeapFebruary", "2028-01-31T09:00:00Z", offset(1, U::Months), "2028-02-29T10:00:00+01:00"},
        OffsetCase {"MonthBackClamps", "2026-03-31T08:00:00Z", offset(-1, U::Months), "2026-02-28T10:00:00+01:00"},
        OffsetCase {"YearFromLeapDay", "2028-02-29T09:00:00Z", offset(1, U::Years), "2029-02-28T10:00:00+01:00"},
        OffsetCase {"FourYearsFromLeapDay", "2028-02-29T09:00:00Z", offset(4, U::Years), "2032-02-29T10:00:00+01:00"},
        OffsetCase {"DayAcrossYearEnd", "2026-12-31T22:30:00Z", offset(1, U::Days), "2027-01-01T23:30:00+01:00"},
        OffsetCase {"ZeroDays", "2026-01-31T09:15:30Z", offset(0, U::Days), "2026-01-31T10:15:30+01:00"},
        OffsetCase {"Weeks", "2026-02-25T09:00:00Z", offset(-2, U::Weeks), "2026-02-11T10:00:00+01:00"},
        // A calendar day keeps the clock time across the change to summer
        // time; hours are elapsed time.
        OffsetCase {
            "DayKeepsClockTimeOverDst", "2026-03-28T11:00:00Z", offset(1, U::Days), "2026-03-29T12:00:00+02:00"},
        OffsetCase {
            "HoursAreElapsedOverDst", "2026-03-28T11:00:00Z", offset(24, U::Hours), "2026-03-29T13:00:00+02:00"},
        // 02:30 on 25 October 2026 happens twice, at +02:00 and then at
        // +01:00; every calendar step picks the one with the start's offset.
        OffsetCase {"DayIntoRepeatedHour", "2026-10-24T00:30:00Z", offset(1, U::Days), "2026-10-25T02:30:00+02:00"},
        OffsetCase {"MonthIntoRepeatedHour", "2026-09-25T00:30:00Z", offset(1, U::Months), "2026-10-25T02:30:00+02:00"},
        OffsetCase {"YearIntoRepeatedHour", "2025-10-25T00:30:00Z", offset(1, U::Years), "2026-10-25T02:30:00+02:00"},
        OffsetCase {
            "MonthBackIntoRepeatedHour", "2026-11-25T01:30:00Z", offset(-1, U::Months), "2026-10-25T02:30:00+01:00"},
        OffsetCase {"MinutesCarry", "2026-01-31T22:50:00Z", offset(75, U::Minutes), "2026-02-01T01:05:00+01:00"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DateOffsetsInvalid, BeyondTheCalendarGiveTheErrorText)
{
    const DateOffset tooFar[] = {offset(3'000'000'000, U::Days), offset(2'000'000'000, U::Years),
        offset(-2'000'000'000, U::Years), offset(100'000'000, U::Months), offset(-6'000'000, U::Years)};
    for (const DateOffset &step : tooFar) {
        EXPECT_EQ(formatDate("2026-01-31T09:15:30Z", "UTC", {}, step, DateMacroKind::Date), "[invalid date offset]")
            << step.value;
    }
    EXPECT_EQ(formatDate("2026-01-31T09:15:30Z", "UTC", u"yyyy"_qs, offset(1'000'000, U::Years), DateMacroKind::Date),
        "1002026");
}

struct FormatCase
{
    const char *name;
    std::optional<QString> format;
    DateMacroKind kind;
    QString expected;
    const char *locale = "en_US";
    const char *zone = "Europe/Berlin";
};

class DateFormats : public ::testing::TestWithParam<FormatCase>
{ };

// Saturday 31 January 2026, 10:15:30 in Berlin.
TEST_P(DateFormats, RenderTheMoment)
{
    const FormatCase &c = GetParam();
    EXPECT_EQ(formatDate("2026-01-31T09:15:30Z", c.zone, c.format, std::nullopt, c.kind, c.locale), c.expected);
}

using K = DateMacroKind;
INSTANTIATE_TEST_SUITE_P(Styles, DateFormats,
    ::testing::Values(FormatCase {"DefaultDate", std::nullopt, K::Date, u"January 31, 2026"_qs},
        FormatCase {"DefaultTime", std::nullopt, K::Time, u"10:15\u202FAM"_qs},
        FormatCase {"DefaultDateTime", std::nullopt, K::DateTime, u"January 31, 2026 at 10:15\u202FAM"_qs},
        FormatCase {"DefaultDateGerman", std::nullopt, K::Date, u"31. Januar 2026"_qs, "de_DE"},
        FormatCase {"ShortDate", u"short"_qs, K::Date, u"1/31/26"_qs},
        FormatCase {"ShortTime", u"short"_qs, K::Time, u"10:15\u202FAM"_qs},
        FormatCase {"ShortBoth", u"Short"_qs, K::DateTime, u"1/31/26, 10:15\u202FAM"_qs},
        FormatCase {"LongWordAnyCase", u" LONG\n"_qs, K::Date, u"January 31, 2026"_qs},
        FormatCase {"MediumDate", u"medium"_qs, K::Date, u"Jan 31, 2026"_qs},
        FormatCase {"FullDate", u"full"_qs, K::Date, u"Saturday, January 31, 2026"_qs},
        FormatCase {"IsoDate", u"iso"_qs, K::Date, u"2026-01-31"_qs},
        FormatCase {"IsoTime", u"ISO"_qs, K::Time, u"10:15:30+01:00"_qs},
        FormatCase {"IsoDateTimeUtc", u"iso"_qs, K::DateTime, u"2026-01-31T09:15:30Z"_qs, "en_US", "UTC"},
        FormatCase {"IsoIgnoresLocale", u"iso"_qs, K::Date, u"2026-01-31"_qs, "ar_EG"},
        FormatCase {"Strftime", u"%Y-%m-%d %H:%M"_qs, K::Date, u"2026-01-31 10:15"_qs},
        FormatCase {"StrftimeInTheZone", u"%H:%M %Z"_qs, K::Time, u"04:15 EST"_qs, "en_US", "America/New_York"},
        FormatCase {"DatePattern", u"EEEE"_qs, K::Date, u"Saturday"_qs},
        FormatCase {"PatternKeepsItsSpace", u" yyyy"_qs, K::Date, u" 2026"_qs},
        FormatCase {"PatternInLocale", u"EEEE d MMMM"_qs, K::Date, u"Samstag 31 Januar"_qs, "de_DE"}),
    [](const auto &info) { return std::string(info.param.name); });

QString formatNow(const std::shared_ptr<const icu::DateFormat> &formatter)
{
    icu::UnicodeString text;
    formatter->format(UDate(1769850930000.0), text);
    return fromIcu(text);
}

TEST(PresetFormatterCacheTest, SharesFormattersUntilTheLocaleChanges)
{
    PresetFormatterCache &cache = PresetFormatterCache::shared();
    const auto english = cache.longDateOnly(icu::Locale("en_US"));
    EXPECT_EQ(cache.longDateOnly(icu::Locale("en_US")), english);

    const auto german = cache.longDateOnly(icu::Locale("de_DE"));
    EXPECT_NE(german, english);
    EXPECT_TRUE(formatNow(german).contains(u"Januar"));
    // A formatter fetched before the change keeps its language.
    EXPECT_TRUE(formatNow(english).contains(u"January"));
    EXPECT_TRUE(formatNow(cache.shortTimeOnly(icu::Locale("de_DE"))).contains(u":"));
}

TEST(PresetFormatterCacheTest, SharesStyleFormattersPerStyleUntilTheLocaleChanges)
{
    PresetFormatterCache &cache = PresetFormatterCache::shared();
    const auto medium = cache.styled(icu::DateFormat::kMedium, icu::DateFormat::kNone, icu::Locale("en_US"));
    EXPECT_EQ(cache.styled(icu::DateFormat::kMedium, icu::DateFormat::kNone, icu::Locale("en_US")), medium);
    EXPECT_NE(cache.styled(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale("en_US")), medium);
    EXPECT_EQ(formatNow(medium), u"Jan 31, 2026");

    const auto german = cache.styled(icu::DateFormat::kMedium, icu::DateFormat::kNone, icu::Locale("de_DE"));
    EXPECT_EQ(formatNow(german), u"31.01.2026");
}

} // namespace
