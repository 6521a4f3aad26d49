#include "macros/IcuRegex.h"

#include "base/IcuString.h"

namespace IcuRegex {

std::unique_ptr<icu::RegexPattern> compile(QStringView pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuAlias(pattern), flags, parseError, status));
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

std::optional<QList<std::optional<QString>>> firstMatchGroups(const icu::RegexPattern &pattern, QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = icuAlias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(subject, status));
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return std::nullopt;
    QList<std::optional<QString>> groups;
    for (int32_t group = 1; group <= matcher->groupCount(); ++group) {
        const int32_t start = matcher->start(group, status);
        if (U_FAILURE(status) || start < 0) {
            status = U_ZERO_ERROR;
            groups.append(std::nullopt);
            continue;
        }
        groups.append(text.sliced(start, matcher->end(group, status) - start).toString());
    }
    return groups;
}

} // namespace IcuRegex
