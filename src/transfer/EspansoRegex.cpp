#include "transfer/EspansoRegex.h"

#include "base/IcuRegex.h"
#include "transfer/RegexRewrite.h"

namespace EspansoRegex {
namespace {

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

bool hasDollarBeforeDigit(const QString &text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == u'$' && isDigit(text[at + 1]))
            return true;
    }
    return false;
}

// The name of a group that opens at `rest` ("?P<name>" or "?<name>", not a
// look-behind), and the length of that opening after the "(".
std::optional<std::pair<QString, qsizetype>> namedGroup(QStringView rest)
{
    qsizetype nameStart = 0;
    if (rest.startsWith(u"?P<"))
        nameStart = 3;
    else if (rest.startsWith(u"?<") && !rest.startsWith(u"?<=") && !rest.startsWith(u"?<!"))
        nameStart = 2;
    else
        return std::nullopt;
    const qsizetype close = rest.indexOf(u'>', nameStart);
    if (close < 0)
        return std::nullopt;
    return std::pair {rest.mid(nameStart, close - nameStart).toString(), close + 1};
}

} // namespace

std::optional<Pattern> convert(const QString &regex)
{
    Pattern pattern;
    int groups = 0;
    bool inClass = false;
    for (qsizetype at = 0; at < regex.size(); ++at) {
        const QChar character = regex[at];
        if (character == u'\\' && at + 1 < regex.size()) {
            pattern.expression += QStringView(regex).mid(at, 2);
            ++at;
            continue;
        }
        if (inClass) {
            inClass = character != u']';
        } else if (character == u'[') {
            inClass = true;
            // A "]" first in a class (after an optional "^") is a member.
            qsizetype members = at + 1 < regex.size() && regex[at + 1] == u'^' ? at + 2 : at + 1;
            if (members < regex.size() && regex[members] == u']')
                ++members;
            pattern.expression += QStringView(regex).mid(at, members - at);
            at = members - 1;
            continue;
        } else if (character == u'(') {
            const QStringView rest = QStringView(regex).mid(at + 1);
            if (const auto named = namedGroup(rest)) {
                pattern.captures.insert(named->first, ++groups);
                pattern.expression += u'(';
                at += named->second;
                continue;
            }
            if (!rest.startsWith(u'?'))
                ++groups;
        }
        pattern.expression += character;
    }
    if (!IcuRegex::compile(pattern.expression))
        return std::nullopt;
    return pattern;
}

std::optional<QString> fillCaptures(const QString &text, const QHash<QString, int> &captures)
{
    if (hasDollarBeforeDigit(text))
        return std::nullopt;
    bool runsIntoDigit = false;
    QString filled = RegexRewrite::replaceMatches(u"\\{\\{\\s*([a-zA-Z0-9_]+)\\s*\\}\\}(\\d?)", text,
        [&](const RegexRewrite::Groups &groups) -> std::optional<QString> {
            const auto capture = captures.constFind(*groups[1]);
            if (capture == captures.constEnd())
                return std::nullopt;
            const QString digit = groups[2].value_or(QString());
            runsIntoDigit = runsIntoDigit || !digit.isEmpty();
            return u'$' + QString::number(*capture) + digit;
        });
    if (runsIntoDigit)
        return std::nullopt;
    return filled;
}

} // namespace EspansoRegex
