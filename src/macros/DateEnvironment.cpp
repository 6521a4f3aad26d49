#include "macros/DateEnvironment.h"

DateEnvironment DateEnvironment::system()
{
    return DateEnvironment {
        [] { return QDateTime::currentDateTimeUtc(); },
        [] { return icu::Locale::getDefault(); },
        [] { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault()); },
    };
}

DateEnvironment DateEnvironment::fixed(const QDateTime &now, const char *locale, const char *timeZoneId)
{
    const icu::Locale fixedLocale(locale);
    const icu::UnicodeString zoneId(timeZoneId, -1, US_INV);
    return DateEnvironment {
        [now] { return now; },
        [fixedLocale] { return fixedLocale; },
        [zoneId] { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(zoneId)); },
    };
}
