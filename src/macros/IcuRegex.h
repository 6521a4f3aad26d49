#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <unicode/regex.h>

#include <memory>
#include <optional>

// Thin helpers over ICU regular expressions, the engine whose syntax snippets
// are written in.
namespace IcuRegex {

// No pattern when it does not compile.
std::unique_ptr<icu::RegexPattern> compile(QStringView pattern, uint32_t flags = 0);

// The capture groups (1 and up) of the first match in text; a group that did
// not take part is absent. No value when nothing matches.
std::optional<QList<std::optional<QString>>> firstMatchGroups(const icu::RegexPattern &pattern, QStringView text);

} // namespace IcuRegex
