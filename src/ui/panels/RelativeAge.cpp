#include "ui/panels/RelativeAge.h"

#include "base/IcuString.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace RelativeAge {

namespace {

// The largest unit of which at least one whole fits, as the system's
// relative formatters choose it.
std::pair<double, URelativeDateTimeUnit> wholeUnits(double seconds)
{
    constexpr double minute = 60, hour = 60 * minute, day = 24 * hour, week = 7 * day, month = 30 * day,
                     year = 365 * day;
    const std::array<std::pair<double, URelativeDateTimeUnit>, 6> units {{
        {year, UDAT_REL_UNIT_YEAR},
        {month, UDAT_REL_UNIT_MONTH},
        {week, UDAT_REL_UNIT_WEEK},
        {day, UDAT_REL_UNIT_DAY},
        {hour, UDAT_REL_UNIT_HOUR},
        {minute, UDAT_REL_UNIT_MINUTE},
    }};
    for (const auto &[length, unit] : units) {
        if (seconds >= length)
            return {std::floor(seconds / length), unit};
    }
    return {std::floor(seconds), UDAT_REL_UNIT_SECOND};
}

} // namespace

QString shortText(const QDateTime &moment, const QDateTime &now)
{
    // Made per call: formatters are not safe to share between threads, and
    // a row is drawn rarely.
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(
        icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    const double elapsed = double(moment.msecsTo(now)) / 1000.0;
    const auto [count, unit] = wholeUnits(std::abs(elapsed));
    // A negative offset reads as the past ("ago"), negative zero included.
    const double offset = elapsed >= 0 ? -count : count;
    icu::UnicodeString text;
    formatter.formatNumeric(offset, unit, text, status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(text);
}

} // namespace RelativeAge
