#pragma once

#include <QStringView>

#include <unicode/regex.h>

#include <cstdint>
#include <functional>
#include <memory>

// The few operations the renderers need on ICU regular expressions. Patterns
// are compiled once and shared: a RegexPattern is immutable and may be used
// from several threads, each search making its own matcher.
namespace IcuRegex {

// No pattern when the expression does not compile; the failure is logged.
std::unique_ptr<const icu::RegexPattern> compile(QStringView expression, std::uint32_t flags = 0);

bool containsMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text);

// Calls `found(start, end)` with the UTF-16 range of `group` for every match,
// left to right; matches in which the group took no part are skipped. A
// matcher error ends the search early and is logged.
void forEachMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, int group,
    const std::function<void(qsizetype start, qsizetype end)> &found);

} // namespace IcuRegex
