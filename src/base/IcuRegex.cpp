#include "base/IcuRegex.h"

#include "base/IcuString.h"
#include "base/Logging.h"

namespace {

VERBATIX_LOGGING_CATEGORY(lcRegularExpression, "RegularExpression")

QList<std::optional<QString>> matchedGroups(icu::RegexMatcher &matcher, QStringView text, int firstGroup)
{
    QList<std::optional<QString>> groups;
    for (int32_t group = firstGroup; group <= matcher.groupCount(); ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = matcher.start(group, status);
        const int32_t end = matcher.end(group, status);
        if (U_FAILURE(status) || start < 0)
            groups.append(std::nullopt);
        else
            groups.append(text.sliced(start, end - start).toString());
    }
    return groups;
}

} // namespace

namespace IcuRegex {

std::unique_ptr<const icu::RegexPattern> compile(QStringView expression, std::uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    std::unique_ptr<const icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icuAlias(expression), flags, parseError, status));
    if (U_FAILURE(status)) {
        // The pattern itself is not logged: it may be outside text.
        qCWarning(lcRegularExpression) << "regular expression does not compile:" << u_errorName(status) << "at offset"
                                       << parseError.offset;
        return nullptr;
    }
    return pattern;
}

bool containsMatch(const icu::RegexPattern &pattern, const icu::UnicodeString &text, const MatchLimits &limits)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_SUCCESS(status)) {
        matcher->setTimeLimit(limits.timeSteps, status);
        matcher->setStackLimit(limits.stackBytes, status);
    }
    const bool found = U_SUCCESS(status) && matcher->find(status);
    if (U_FAILURE(status))
        qCWarning(lcRegularExpression) << "regular expression search failed:" << u_errorName(status);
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
        qCWarning(lcRegularExpression) << "regular expression search stopped:" << u_errorName(status);
}

std::optional<QList<std::optional<QString>>> firstMatchGroups(
    const icu::RegexPattern &pattern, QStringView text, const MatchLimits &limits, int firstGroup)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status))
        return std::nullopt;
    return firstMatchGroups(*matcher, text, limits, firstGroup);
}

std::optional<QList<std::optional<QString>>> firstMatchGroups(
    icu::RegexMatcher &matcher, QStringView text, const MatchLimits &limits, int firstGroup)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = icuAlias(text);
    matcher.reset(subject);
    matcher.setTimeLimit(limits.timeSteps, status);
    matcher.setStackLimit(limits.stackBytes, status);
    const bool found = U_SUCCESS(status) && matcher.find(status);
    std::optional<QList<std::optional<QString>>> groups;
    if (U_FAILURE(status))
        qCWarning(lcRegularExpression) << "regular expression search failed:" << u_errorName(status);
    else if (found)
        groups = matchedGroups(matcher, text, firstGroup);
    // The matcher keeps no reference to the text once the search is over.
    static const icu::UnicodeString noText;
    matcher.reset(noText);
    return groups;
}

} // namespace IcuRegex
