#include "macros/DateMacroFormatter.h"

#include "base/IcuString.h"
#include "base/StrftimeFormatter.h"
#include "base/UnicodeText.h"
#include "macros/PresetFormatterCache.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <limits>

namespace {

const QString invalidOffsetText = QStringLiteral("[invalid date offset]");

UCalendarDateFields calendarField(DateOffsetUnit unit)
{
    switch (unit) {
    case DateOffsetUnit::Days:
        return UCAL_DAY_OF_MONTH;
    case DateOffsetUnit::Weeks:
        return UCAL_WEEK_OF_YEAR;
    case DateOffsetUnit::Months:
        return UCAL_MONTH;
    case DateOffsetUnit::Years:
        return UCAL_YEAR;
    case DateOffsetUnit::Hours:
        return UCAL_HOUR_OF_DAY;
    case DateOffsetUnit::Minutes:
        return UCAL_MINUTE;
    }
    Q_UNREACHABLE();
    return UCAL_DAY_OF_MONTH;
}

// The same fixed-pattern formatter for every locale: the ISO forms are data,
// not prose.
std::shared_ptr<const icu::DateFormat> makePOSIXFormatter(const char16_t *pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatter
        = std::make_shared<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    // The POSIX locale's calendar is already Gregorian; setting it keeps the
    // pattern independent of ICU's locale data.
    formatter->adoptCalendar(new icu::GregorianCalendar(status));
    return U_SUCCESS(status) ? formatter : nullptr;
}

std::shared_ptr<const icu::DateFormat> isoFormatter(DateMacroKind kind)
{
    static const std::shared_ptr<const icu::DateFormat> date = makePOSIXFormatter(u"yyyy-MM-dd");
    static const std::shared_ptr<const icu::DateFormat> time = makePOSIXFormatter(u"HH:mm:ssXXX");
    static const std::shared_ptr<const icu::DateFormat> dateTime = makePOSIXFormatter(u"yyyy-MM-dd'T'HH:mm:ssZZZZZ");
    switch (kind) {
    case DateMacroKind::Date:
        return date;
    case DateMacroKind::Time:
        return time;
    case DateMacroKind::DateTime:
        return dateTime;
    }
    Q_UNREACHABLE();
    return date;
}

std::shared_ptr<const icu::DateFormat> defaultDateFormatter(DateMacroKind kind, const icu::Locale &locale)
{
    PresetFormatterCache &cache = PresetFormatterCache::shared();
    switch (kind) {
    case DateMacroKind::Date:
        return cache.longDateOnly(locale);
    case DateMacroKind::Time:
        return cache.shortTimeOnly(locale);
    case DateMacroKind::DateTime:
        return cache.longDateShortTime(locale);
    }
    Q_UNREACHABLE();
    return nullptr;
}

icu::DateFormat::EStyle styleOf(DatePreset preset)
{
    switch (preset) {
    case DatePreset::Short:
        return icu::DateFormat::kShort;
    case DatePreset::Medium:
        return icu::DateFormat::kMedium;
    case DatePreset::Long:
        return icu::DateFormat::kLong;
    case DatePreset::Full:
    case DatePreset::Iso:
        break;
    }
    return icu::DateFormat::kFull;
}

std::shared_ptr<const icu::DateFormat> styleFormatter(DatePreset preset, DateMacroKind kind, const icu::Locale &locale)
{
    const icu::DateFormat::EStyle style = styleOf(preset);
    const icu::DateFormat::EStyle dateStyle = kind == DateMacroKind::Time ? icu::DateFormat::kNone : style;
    const icu::DateFormat::EStyle timeStyle = kind == DateMacroKind::Date ? icu::DateFormat::kNone : style;
    return PresetFormatterCache::shared().styled(dateStyle, timeStyle, locale);
}

// The formatter takes the moment and the time zone from the calendar; its
// own calendar only decides the era and month names.
QString formatWith(const std::shared_ptr<const icu::DateFormat> &formatter, icu::Calendar &calendar)
{
    if (!formatter)
        return {};
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter->format(calendar, text, position);
    return fromIcu(text);
}

double approximateDays(DateOffsetUnit unit)
{
    switch (unit) {
    case DateOffsetUnit::Days:
        return 1;
    case DateOffsetUnit::Weeks:
        return 7;
    case DateOffsetUnit::Months:
        return 31;
    case DateOffsetUnit::Years:
        return 366;
    case DateOffsetUnit::Hours:
        return 1.0 / 24;
    case DateOffsetUnit::Minutes:
        return 1.0 / 1440;
    }
    Q_UNREACHABLE();
    return 1;
}

// The calendar's offset from UTC, daylight saving included, in milliseconds.
int32_t zoneOffset(const icu::Calendar &calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t offset = calendar.get(UCAL_ZONE_OFFSET, status) + calendar.get(UCAL_DST_OFFSET, status);
    return U_SUCCESS(status) ? offset : 0;
}

// ICU moves a day or week step by elapsed time, so a clock time that occurs
// twice keeps the occurrence with the start's offset; a month or year step
// resolves it afresh to the later one. This gives month and year steps the
// occurrence that day steps give: the same clock time at the start's
// offset, when the zone has one.
void keepZoneOffsetInRepeatedHour(icu::Calendar &calendar, int32_t startOffset)
{
    const int32_t movedOffset = zoneOffset(calendar);
    if (movedOffset == startOffset)
        return;
    UErrorCode status = U_ZERO_ERROR;
    const UDate moved = calendar.getTime(status);
    calendar.setTime(moved + movedOffset - startOffset, status);
    if (U_FAILURE(status) || zoneOffset(calendar) != startOffset) {
        status = U_ZERO_ERROR;
        calendar.setTime(moved, status); // the clock time occurs once
    }
}

} // namespace

DateMacroFormatter::DateMacroFormatter(DateEnvironment environment)
    : m_environment(std::move(environment))
{ }

std::optional<DatePreset> DateMacroFormatter::datePreset(const QString &format)
{
    const QString word = UnicodeText::toLower(UnicodeText::trimmedWhitespace(format));
    if (word == u"short")
        return DatePreset::Short;
    if (word == u"medium")
        return DatePreset::Medium;
    if (word == u"long")
        return DatePreset::Long;
    if (word == u"full")
        return DatePreset::Full;
    if (word == u"iso")
        return DatePreset::Iso;
    return std::nullopt;
}

bool DateMacroFormatter::applyDateOffset(const DateOffset &offset, icu::Calendar &calendar)
{
    // ICU's calendars span about 5.8 million years each way, but their field
    // arithmetic wraps around long before a count reaches that far in
    // months or years; a step of more than about 5 million years is refused
    // before it can produce a wrapped date.
    constexpr double longestStepInDays = 1.9e9;
    if (std::abs(double(offset.value) * approximateDays(offset.unit)) > longestStepInDays
        || std::abs(offset.value) > std::numeric_limits<int32_t>::max())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t startOffset = zoneOffset(calendar);
    calendar.add(calendarField(offset.unit), int32_t(offset.value), status);
    if (U_FAILURE(status))
        return false;
    if (offset.unit == DateOffsetUnit::Months || offset.unit == DateOffsetUnit::Years)
        keepZoneOffsetInRepeatedHour(calendar, startOffset);
    // A lenient calendar pins a moment beyond its range to the range's end
    // instead of failing; such a moment is no answer either.
    const UDate moved = calendar.getTime(status);
    constexpr UDate calendarLimit = 184303902528000000.0;
    return U_SUCCESS(status) && moved > -calendarLimit && moved < calendarLimit;
}

QString DateMacroFormatter::formatDate(
    const std::optional<QString> &format, const std::optional<DateOffset> &offset, DateMacroKind kind) const
{
    const icu::Locale locale = m_environment.locale();
    UErrorCode status = U_ZERO_ERROR;
    // The user's calendar in the user's zone does the arithmetic and carries
    // the zone to every formatter below.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(m_environment.timeZone().release(), locale, status));
    if (U_FAILURE(status))
        return {};
    calendar->setTime(UDate(m_environment.now().toMSecsSinceEpoch()), status);
    if (offset && !applyDateOffset(*offset, *calendar))
        return invalidOffsetText;

    if (!format)
        return formatWith(defaultDateFormatter(kind, locale), *calendar);
    if (const std::optional<DatePreset> preset = datePreset(*format)) {
        if (*preset == DatePreset::Iso)
            return formatWith(isoFormatter(kind), *calendar);
        return formatWith(styleFormatter(*preset, kind, locale), *calendar);
    }
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(calendar->getTime(status)), Qt::UTC);
    return StrftimeFormatter::formatDateStrftime(moment, *format, locale, calendar->getTimeZone());
}
