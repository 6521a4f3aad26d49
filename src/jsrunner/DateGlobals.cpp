#include "jsrunner/DateGlobals.h"

#include "jsrunner/JSText.h"

#include <unicode/calendar.h>

#include <array>
#include <memory>

namespace DateGlobals {

namespace {

struct CalendarGlobal
{
    const char *name;
    UCalendarDateFields field;
    // Calendar months count from 0; scripts see them from 1.
    int offset = 0;
};

constexpr std::array<CalendarGlobal, 7> calendarGlobals {{
    {"year", UCAL_YEAR},
    {"month", UCAL_MONTH, 1},
    {"day", UCAL_DATE},
    {"hour", UCAL_HOUR_OF_DAY},
    {"minute", UCAL_MINUTE},
    {"second", UCAL_SECOND},
    {"weekday", UCAL_DAY_OF_WEEK},
}};

} // namespace

void install(JSContextRef context, const ScriptEnvironment &environment)
{
    JSText::setGlobal(
        context, "now", JSValueMakeNumber(context, double(environment.now().toMSecsSinceEpoch()) / 1000.0));

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(environment.timeZone->clone(), environment.locale, status));
    if (U_FAILURE(status))
        return;
    calendar->setTime(UDate(environment.now().toMSecsSinceEpoch()), status);
    for (const CalendarGlobal &global : calendarGlobals) {
        const int value = calendar->get(global.field, status) + global.offset;
        if (U_FAILURE(status))
            return;
        JSText::setGlobal(context, global.name, JSValueMakeNumber(context, value));
    }
}

} // namespace DateGlobals
