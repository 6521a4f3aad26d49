#include "macros/PresetFormatterCache.h"

namespace {

PresetFormatterCache::Formatter make(
    icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle, const icu::Locale &locale)
{
    return PresetFormatterCache::Formatter(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
}

} // namespace

PresetFormatterCache &PresetFormatterCache::shared()
{
    static PresetFormatterCache cache;
    return cache;
}

PresetFormatterCache::Formatter PresetFormatterCache::longDateOnly(const icu::Locale &locale)
{
    std::lock_guard guard(m_lock);
    return current(locale).longDateOnly;
}

PresetFormatterCache::Formatter PresetFormatterCache::shortTimeOnly(const icu::Locale &locale)
{
    std::lock_guard guard(m_lock);
    return current(locale).shortTimeOnly;
}

PresetFormatterCache::Formatter PresetFormatterCache::longDateShortTime(const icu::Locale &locale)
{
    std::lock_guard guard(m_lock);
    return current(locale).longDateShortTime;
}

PresetFormatterCache::Formatter PresetFormatterCache::styled(
    icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle, const icu::Locale &locale)
{
    std::lock_guard guard(m_lock);
    Formatter &formatter = current(locale).styled[{int(dateStyle), int(timeStyle)}];
    if (!formatter)
        formatter = make(dateStyle, timeStyle, locale);
    return formatter;
}

PresetFormatterCache::Set &PresetFormatterCache::current(const icu::Locale &locale)
{
    // Keywords such as "@calendar=buddhist" are part of the name, so they
    // count as a change too.
    if (m_formatters.longDateOnly && m_localeName == locale.getName())
        return m_formatters;
    m_formatters = Set {
        make(icu::DateFormat::kLong, icu::DateFormat::kNone, locale),
        make(icu::DateFormat::kNone, icu::DateFormat::kShort, locale),
        make(icu::DateFormat::kLong, icu::DateFormat::kShort, locale),
        {},
    };
    m_localeName = locale.getName();
    return m_formatters;
}
