#pragma once

#include <QDateTime>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <functional>
#include <memory>

// Where date macros take "now", the user's locale and the user's time zone
// from. The application reads the system's each time (so a changed locale or
// zone shows at once); tests fix all three.
struct DateEnvironment
{
    std::function<QDateTime()> now;
    std::function<icu::Locale()> locale;
    std::function<std::unique_ptr<icu::TimeZone>()> timeZone;

    // The clock, ICU's default locale (from the process environment) and the
    // default time zone.
    static DateEnvironment system();
    // A fixed instant, locale and zone (an Olson id such as "Europe/Berlin").
    static DateEnvironment fixed(const QDateTime &now, const char *locale, const char *timeZoneId);
};
