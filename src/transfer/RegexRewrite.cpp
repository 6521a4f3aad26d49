#include "transfer/RegexRewrite.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"

#include <QHash>
#include <QMutex>

#include <limits>
#include <memory>

namespace RegexRewrite {
namespace {

// Patterns are fixed texts of this library, compiled once each.
const icu::RegexPattern *compiled(QStringView pattern)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const icu::RegexPattern>> cache;
    const QMutexLocker lock(&mutex);
    auto found = cache.find(pattern.toString());
    if (found == cache.end())
        found = cache.insert(pattern.toString(), std::shared_ptr<const icu::RegexPattern>(IcuRegex::compile(pattern)));
    return found->get();
}

bool appendWithin(QString &result, QStringView part, qsizetype limit)
{
    if (part.size() > limit - result.size())
        return false;
    result += part;
    return true;
}

} // namespace

std::optional<QString> replaceMatchesWithin(
    QStringView pattern, const QString &text, const Replace &replace, qsizetype limit)
{
    const icu::RegexPattern *regex = compiled(pattern);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString subject = icuAlias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(regex ? regex->matcher(subject, status) : nullptr);
    if (!matcher || U_FAILURE(status))
        return text.size() <= limit ? std::optional<QString>(text) : std::nullopt;
    QString result;
    qsizetype copied = 0;
    bool replaced = false;
    Groups groups;
    while (matcher->find(status) && U_SUCCESS(status)) {
        groups.clear();
        for (int group = 0; group <= matcher->groupCount(); ++group) {
            const int32_t start = matcher->start(group, status);
            if (start < 0)
                groups.append(std::nullopt);
            else
                groups.append(text.mid(start, matcher->end(group, status) - start));
        }
        const auto replacement = replace(groups);
        if (!replacement)
            continue;
        const qsizetype start = matcher->start(status);
        if (!appendWithin(result, QStringView(text).mid(copied, start - copied), limit)
            || !appendWithin(result, *replacement, limit))
            return std::nullopt;
        copied = matcher->end(status);
        replaced = true;
    }
    if (!replaced) // the text itself, shared rather than copied
        return text.size() <= limit ? std::optional<QString>(text) : std::nullopt;
    if (!appendWithin(result, QStringView(text).mid(copied), limit))
        return std::nullopt;
    return result;
}

QString replaceMatches(QStringView pattern, const QString &text, const Replace &replace)
{
    return *replaceMatchesWithin(pattern, text, replace, std::numeric_limits<qsizetype>::max());
}

} // namespace RegexRewrite
