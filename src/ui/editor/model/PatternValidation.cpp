#include "ui/editor/model/PatternValidation.h"

#include "base/Graphemes.h"
#include "base/IcuString.h"

#include <QCoreApplication>

#include <unicode/regex.h>

#include <memory>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PatternValidation", text);
}

// The engine's error codes in words; ICU itself only has their names.
QString describe(UErrorCode status)
{
    switch (status) {
    case U_REGEX_RULE_SYNTAX:
        return tr("Syntax error");
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
        return tr("Unknown backslash escape");
    case U_REGEX_PROPERTY_SYNTAX:
        return tr("Malformed Unicode property");
    case U_REGEX_UNIMPLEMENTED:
        return tr("Unsupported regular-expression feature");
    case U_REGEX_MISMATCHED_PAREN:
        return tr("Unbalanced parenthesis");
    case U_REGEX_NUMBER_TOO_BIG:
        return tr("Number too large");
    case U_REGEX_BAD_INTERVAL:
        return tr("Malformed {min,max} repetition");
    case U_REGEX_MAX_LT_MIN:
        return tr("Repetition maximum below its minimum");
    case U_REGEX_INVALID_BACK_REF:
        return tr("Back reference to a group that does not exist");
    case U_REGEX_INVALID_FLAG:
        return tr("Invalid mode flag");
    case U_REGEX_LOOK_BEHIND_LIMIT:
        return tr("Look-behind without a bounded length");
    case U_REGEX_SET_CONTAINS_STRING:
        return tr("Character class containing a string");
    case U_REGEX_MISSING_CLOSE_BRACKET:
        return tr("Missing closing bracket");
    case U_REGEX_INVALID_RANGE:
        return tr("Character range in the wrong order");
    case U_REGEX_PATTERN_TOO_BIG:
        return tr("Pattern too large or complex");
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        return tr("Invalid capture group name");
    default:
        return tr("Invalid pattern");
    }
}

// ICU counts lines from 1 and code points within the line; the user counts
// characters.
QString where(const QString &pattern, const UParseError &error)
{
    if (error.offset < 0)
        return {};
    const QStringList lines = pattern.split(u'\n');
    const int lineIndex = std::clamp(error.line, 1, int(lines.size())) - 1;
    const QString &line = lines[lineIndex];
    qsizetype utf16 = 0;
    for (int codePoints = 0; codePoints < error.offset && utf16 < line.size(); ++codePoints)
        utf16 += line[utf16].isHighSurrogate() && utf16 + 1 < line.size() ? 2 : 1;
    const qsizetype character = Graphemes::offsetOfIndex(line, utf16) + 1;
    if (lines.size() == 1)
        return tr(" at character %1").arg(character);
    return tr(" at line %1, character %2").arg(lineIndex + 1).arg(character);
}

} // namespace

PatternValidation validatePattern(const QString &pattern)
{
    if (pattern.isEmpty())
        return {.isValid = false, .groupCount = 0, .error = tr("Pattern is empty")};
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    const std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icuAlias(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return {.isValid = false, .groupCount = 0, .error = describe(status) + where(pattern, parseError) + u'.'};
    UErrorCode matcherStatus = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(matcherStatus));
    const int groups = U_SUCCESS(matcherStatus) ? matcher->groupCount() : 0;
    return {.isValid = true, .groupCount = groups, .error = std::nullopt};
}
