#include "base/RelativeTime.h"

#include "base/IcuString.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace RelativeTime {

namespace {

struct Unit
{
    qint64 seconds;
    URelativeDateTimeUnit unit;
};

// The largest unit that fits the distance at least once names it.
constexpr std::array<Unit, 6> units {{
    {365 * 24 * 3600, UDAT_REL_UNIT_YEAR},
    {30 * 24 * 3600, UDAT_REL_UNIT_MONTH},
    {7 * 24 * 3600, UDAT_REL_UNIT_WEEK},
    {24 * 3600, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
}};

// ICU formatters are not safe to share between threads while formatting.
std::mutex formatterLock;

icu::RelativeDateTimeFormatter *formatter()
{
    static const std::unique_ptr<icu::RelativeDateTimeFormatter> shared = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return shared.get();
}

} // namespace

QString describe(const QDateTime &moment, const QDateTime &now)
{
    const qint64 offset = now.secsTo(moment);
    const std::lock_guard guard(formatterLock);
    icu::RelativeDateTimeFormatter *format = formatter();
    if (!format)
        return moment.toLocalTime().toString(Qt::ISODate);
    Unit chosen {1, UDAT_REL_UNIT_SECOND};
    for (const Unit &unit : units) {
        if (std::llabs(offset) >= unit.seconds) {
            chosen = unit;
            break;
        }
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    format->formatNumeric(double(offset / chosen.seconds), chosen.unit, text, status);
    if (U_FAILURE(status))
        return moment.toLocalTime().toString(Qt::ISODate);
    return fromIcu(text);
}

} // namespace RelativeTime
