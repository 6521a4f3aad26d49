#pragma once

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// The default formatters of date macros without a format of their own: the
// long date ({{date}}), the short time ({{time}}) and the long date with the
// short time ({{now}}), and the style formatters of the style words
// ({{date:short}}), made on first use. Building an ICU formatter is slow, so
// they are made once and shared; all are dropped together as soon as a
// caller asks for another locale than they were made for, so output follows
// a changed locale at once.
//
// Formatters are handed out as shared references: a caller formats outside
// the lock, with the const interface only (which ICU allows on several
// threads at once), and may keep one while the cache replaces it. Time zones
// come from the calendar each caller formats with, never from the formatter,
// so a changed time zone needs no rebuild.
class PresetFormatterCache final
{
public:
    using Formatter = std::shared_ptr<const icu::DateFormat>;

    static PresetFormatterCache &shared();

    Formatter longDateOnly(const icu::Locale &locale);
    Formatter shortTimeOnly(const icu::Locale &locale);
    Formatter longDateShortTime(const icu::Locale &locale);
    // kNone leaves that part out.
    Formatter styled(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle, const icu::Locale &locale);

private:
    struct Set
    {
        Formatter longDateOnly;
        Formatter shortTimeOnly;
        Formatter longDateShortTime;
        std::map<std::pair<int, int>, Formatter> styled;
    };
    Set &current(const icu::Locale &locale);

    std::mutex m_lock;
    std::string m_localeName;
    Set m_formatters;
};
