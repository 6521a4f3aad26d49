#include "jsrunner/ScriptEnvironment.h"

ScriptEnvironment ScriptEnvironment::current()
{
    return {
        [] { return QDateTime::currentDateTimeUtc(); },
        icu::Locale::getDefault(),
        std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()),
    };
}
