#include "rendering/IcuRegex.h"

#include "rendering/RenderingLog.h"

#include "base/IcuString.h"

namespace IcuRegex {

std::unique_ptr<const icu::RegexPattern> compile(QStringView expression, std::uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    std::unique_ptr<const icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icuAlias(expression), flags, parseError, status));
    if (U_FAILURE(status)) {
        qCWarning(lcRendering) << "regular expression" << expression << "does not compile:" << u_errorName(status);
        return nullptr;
    }
    return pattern;
}

bool containsMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    const bool found = U_SUCCESS(status) && matcher->find(status);
    if (U_FAILURE(status))
        qCWarning(lcRendering) << "regular expression search failed:" << u_errorName(status);
    return found && U_SUCCESS(status);
}

void forEachMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, int group,
    const std::function<void(qsizetype start, qsizetype end)> &found)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    while (U_SUCCESS(status) && matcher->find(status)) {
        const int32_t start = matcher->start(group, status);
        const int32_t end = matcher->end(group, status);
        if (U_SUCCESS(status) && start >= 0)
            found(start, end);
    }
    if (U_FAILURE(status))
        qCWarning(lcRendering) << "regular expression search stopped:" << u_errorName(status);
}

} // namespace IcuRegex
