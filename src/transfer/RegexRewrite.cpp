#include "transfer/RegexRewrite.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"

#include <QHash>
#include <QMutex>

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

struct Match
{
    qsizetype start;
    qsizetype end;
    Groups groups;
};

} // namespace

QString replaceMatches(
    QStringView pattern, const QString &text, const std::function<std::optional<QString>(const Groups &)> &replace)
{
    const icu::RegexPattern *regex = compiled(pattern);
    if (!regex)
        return text;
    const icu::UnicodeString subject = icuAlias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(regex->matcher(subject, status));
    if (U_FAILURE(status))
        return text;
    QList<Match> matches;
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match match {matcher->start(status), matcher->end(status), {}};
        for (int group = 0; group <= matcher->groupCount(); ++group) {
            const int32_t start = matcher->start(group, status);
            if (start < 0)
                match.groups.append(std::nullopt);
            else
                match.groups.append(text.mid(start, matcher->end(group, status) - start));
        }
        matches.append(std::move(match));
    }
    QString result = text;
    for (auto match = matches.crbegin(); match != matches.crend(); ++match) {
        if (auto replacement = replace(match->groups))
            result.replace(match->start, match->end - match->start, *replacement);
    }
    return result;
}

} // namespace RegexRewrite
