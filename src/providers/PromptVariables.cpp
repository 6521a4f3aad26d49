#include "providers/PromptVariables.h"

#include "base/IcuString.h"
#include "base/UnicodeText.h"

#include <unicode/regex.h>

#include <memory>

namespace {

// One expression for both forms, so that a single left-to-right scan finds
// them all. Neither branch can backtrack beyond its own name, so prompts of
// any length match in linear time and need no time limit.
const icu::RegexPattern &mentionPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(u"\\$(?:\\{([A-Za-z0-9_\\-]+)\\}|([A-Za-z_][A-Za-z0-9_]*))"), 0, parseError, status));
        Q_ASSERT(U_SUCCESS(status));
        return compiled;
    }();
    return *pattern;
}

// Among several keys equal to the name apart from case, the first in key
// order wins, so that the choice does not depend on insertion order.
std::optional<QString> lookUp(const QMap<QString, QString> &table, const QString &name)
{
    if (const auto exact = table.constFind(name); exact != table.cend())
        return *exact;
    for (auto entry = table.cbegin(); entry != table.cend(); ++entry) {
        if (UnicodeText::equalCaseInsensitive(entry.key(), name))
            return *entry;
    }
    return std::nullopt;
}

} // namespace

QString PromptVariables::substitute(const QString &prompt, const std::optional<QString> &clipboard,
    const std::optional<QString> &selectedText, const QMap<QString, QString> &variables)
{
    if (!prompt.contains(QLatin1Char('$')))
        return prompt;

    QMap<QString, QString> table = variables;
    table.insert(QStringLiteral("clipboard"), clipboard.value_or(QString()));
    table.insert(QStringLiteral("selected"), selectedText.value_or(QString()));
    table.insert(QStringLiteral("selection"), selectedText.value_or(QString()));

    const icu::UnicodeString input = icuAlias(prompt);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(mentionPattern().matcher(input, status));
    if (U_FAILURE(status))
        return prompt;

    const QStringView source(prompt);
    QString result;
    qsizetype copied = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        const int nameGroup = matcher->start(1, status) >= 0 ? 1 : 2;
        const std::optional<QString> value = lookUp(table, fromIcu(matcher->group(nameGroup, status)));
        if (U_FAILURE(status))
            return prompt;
        result += source.mid(copied, start - copied);
        result += value ? QStringView(*value) : source.mid(start, end - start);
        copied = end;
    }
    result += source.mid(copied);
    return result;
}
