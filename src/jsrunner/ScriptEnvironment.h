#pragma once

#include <QDateTime>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <functional>
#include <memory>

// The clock, locale and time zone that scripts see through the date helpers
// and date globals. Tests fix them; the runner takes the user's.
struct ScriptEnvironment
{
    std::function<QDateTime()> now;
    icu::Locale locale;
    std::shared_ptr<const icu::TimeZone> timeZone;

    // The system clock, the time zone named by TZ (else the system's), and
    // the locale the user's environment gives dates: LC_ALL, else LC_TIME,
    // else LANG ("C" and "POSIX" count as American English). That locale also
    // becomes the C library's LC_CTYPE, from which the engine takes the
    // default of Intl and toLocale…String, so that a script's own Date and
    // Intl agree with the helpers. Where the system lacks the locale, the
    // engine falls back to American English. Call once, before the sandbox
    // clears the variables.
    static ScriptEnvironment adoptUsers();
};
