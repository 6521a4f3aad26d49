#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <unicode/regex.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The operations the application needs on ICU regular expressions, the
// engine whose syntax users write their patterns in. A compiled pattern is
// immutable and may be shared between threads; each search makes its own
// matcher.
namespace IcuRegex {

// No pattern when the expression does not compile; the failure is logged.
std::unique_ptr<const icu::RegexPattern> compile(QStringView expression, std::uint32_t flags = 0);

// Bounds for a search whose pattern or text comes from outside, so that a
// pattern with catastrophic backtracking cannot stall the caller. Time is in
// ICU's match steps (each roughly a millisecond); zero means no bound.
struct MatchLimits
{
    std::int32_t timeSteps = 0;
    std::int32_t stackBytes = 8 * 1024 * 1024; // ICU's own default
};

// Whether the pattern matches anywhere in text. A search that fails or runs
// out of time or stack counts as no match and is logged.
bool containsMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, const MatchLimits &limits = {});

// Calls `found(start, end)` with the UTF-16 range of `group` for every match,
// left to right; matches in which the group took no part are skipped. A
// matcher error ends the search early and is logged.
void forEachMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, int group,
    const std::function<void(qsizetype start, qsizetype end)> &found);

// The capture groups (firstGroup and up; 0 is the whole match) of the first
// match in text; a group that did not take part is absent. No value when
// nothing matches, or when the search fails or runs out of time or stack
// (logged).
std::optional<QList<std::optional<QString>>> firstMatchGroups(
    const icu::RegexPattern &pattern, QStringView text, const MatchLimits &limits = {}, int firstGroup = 1);
// The same with a matcher of the pattern kept for many searches, so that a
// search on every keystroke allocates nothing. The matcher is left without
// a text.
std::optional<QList<std::optional<QString>>> firstMatchGroups(
    icu::RegexMatcher &matcher, QStringView text, const MatchLimits &limits = {}, int firstGroup = 1);

} // namespace IcuRegex
