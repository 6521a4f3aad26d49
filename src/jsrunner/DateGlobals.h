#pragma once

#include "jsrunner/ScriptEnvironment.h"

#include <JavaScriptCore/JavaScript.h>

// The eight numbers every script finds as globals, fixed for the whole run:
// now (seconds since 1970 with their fraction) and year, month (1-12), day,
// hour (0-23), minute, second and weekday (1 for Sunday) in the user's
// calendar and time zone.
namespace DateGlobals {

void install(JSContextRef context, const ScriptEnvironment &environment);

} // namespace DateGlobals
