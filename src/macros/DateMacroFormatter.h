#pragma once

#include "macros/DateEnvironment.h"
#include "macros/MacroType.h"

#include <QString>

#include <unicode/calendar.h>

#include <memory>
#include <optional>

// Which part of the moment a date macro shows.
enum class DateMacroKind { Date, Time, DateTime };

// The style words a date macro's format may be instead of a pattern.
enum class DatePreset { Short, Medium, Long, Full, Iso };

// The text of the date and time macros: "now" moved by a calendar offset and
// written in a default style, a style word, the ISO forms, or a format of
// either notation that StrftimeFormatter understands.
class DateMacroFormatter final
{
public:
    explicit DateMacroFormatter(DateEnvironment environment = DateEnvironment::system());

    // Never fails: an offset the calendar cannot apply gives
    // "[invalid date offset]".
    QString formatDate(
        const std::optional<QString> &format, const std::optional<DateOffset> &offset, DateMacroKind kind) const;

    // The preset a format names: trimmed and lower-cased, it is one of the
    // style words; none for anything else.
    static std::optional<DatePreset> datePreset(const QString &format);

    // Moves the calendar's time by the offset in the calendar's own rules:
    // days, weeks, months and years are calendar steps that keep the clock
    // time where they can and clamp the day to the target month's last day;
    // hours and minutes are elapsed time. False when the calendar cannot.
    static bool applyDateOffset(const DateOffset &offset, icu::Calendar &calendar);

private:
    DateEnvironment m_environment;
};
