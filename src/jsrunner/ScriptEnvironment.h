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

    // The system clock and the process's default locale and time zone, which
    // come from the environment the runner was started with (LANG, LC_*, TZ).
    static ScriptEnvironment current();
};
