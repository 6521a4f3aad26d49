#include "transfer/TypeIt4MeMacroConverter.h"

#include "base/StrftimeFormatter.h"
#include "transfer/FillInMacros.h"
#include "transfer/RegexRewrite.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace TypeIt4MeMacroConverter {
namespace {

using RegexRewrite::Groups;

constexpr std::array<std::pair<const char16_t *, const char16_t *>, 18> dateTags {{
    {u"date", u"{{date}}"},
    {u"time", u"{{time}}"},
    {u"datetime", u"{{now}}"},
    {u"shortdate", u"{{date:MM/dd/yyyy}}"},
    {u"longdate", u"{{date:MMMM d, yyyy}}"},
    {u"shorttime", u"{{time:h:mm a}}"},
    {u"longtime", u"{{time:HH:mm:ss}}"},
    {u"year", u"{{date:yyyy}}"},
    {u"month", u"{{date:MM}}"},
    {u"monthname", u"{{date:MMMM}}"},
    {u"day", u"{{date:d}}"},
    {u"weekday", u"{{date:EEEE}}"},
    {u"hour", u"{{time:HH}}"},
    {u"minute", u"{{time:mm}}"},
    {u"second", u"{{time:ss}}"},
    {u"today", u"{{today}}"},
    {u"tomorrow", u"{{tomorrow}}"},
    {u"yesterday", u"{{yesterday}}"},
}};

// The capitalised form of a tag: "<shortdate>" also appears as "<ShortDate>".
constexpr std::array<const char16_t *, 18> capitalisedTags {u"Date", u"Time", u"DateTime", u"ShortDate", u"LongDate",
    u"ShortTime", u"LongTime", u"Year", u"Month", u"MonthName", u"Day", u"Weekday", u"Hour", u"Minute", u"Second",
    u"Today", u"Tomorrow", u"Yesterday"};

// Seconds read in the C locale, whatever the process locale says; none for
// text that is no number, zero, not finite or beyond 64-bit whole seconds.
std::optional<qint64> offsetSeconds(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes[0])))
        return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end == bytes.constData() || value == 0.0 || !std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    if (truncated <= -9.2e18 || truncated >= 9.2e18)
        return std::nullopt;
    return qint64(truncated);
}

QString offsetText(qint64 seconds)
{
    const QString sign = seconds >= 0 ? QStringLiteral("+") : QStringLiteral("-");
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    if (magnitude % 86400 == 0)
        return sign + QString::number(magnitude / 86400) + u'd';
    if (magnitude % 3600 == 0)
        return sign + QString::number(magnitude / 3600) + u'H';
    return sign + QString::number(qMax<qint64>(1, magnitude / 60)) + u'M';
}

} // namespace

QString convert(const QString &content)
{
    QString text = content;
    text.remove(QChar(0xFFFC));
    text.replace(QStringLiteral("\u23A2"), QStringLiteral("{{cursor}}"));
    text.replace(QStringLiteral("<|>"), QStringLiteral("{{cursor}}"));
    text.replace(QStringLiteral("<cursor>"), QStringLiteral("{{cursor}}"));
    text.replace(QStringLiteral("<clipboard>"), QStringLiteral("{{clipboard}}"));
    text.replace(QStringLiteral("<Clipboard>"), QStringLiteral("{{clipboard}}"));
    text = convertDateMarkers(text);
    text = convertFillMarkers(text);
    text = unwrapScissorsMarkers(text);
    text = convertDateTags(text);
    return convertFieldTags(text);
}

QString convertDateMarkers(const QString &text)
{
    return RegexRewrite::replaceMatches(u"\u22A2(%[^\u22A3]+)\u22A3", text, [](const Groups &groups) {
        QString format = *groups[1];
        QString offset;
        if (const qsizetype split = format.indexOf(QStringLiteral("@@@")); split >= 0) {
            const QString after = format.mid(split + 3);
            const QString secondsText = after.left(after.indexOf(QStringLiteral("@@@")));
            format.truncate(split);
            if (const auto seconds = offsetSeconds(secondsText))
                offset = offsetText(*seconds);
        }
        return QStringLiteral("{{date") + offset + u':' + StrftimeFormatter::convertStrftimeFormat(format)
            + QStringLiteral("}}");
    });
}

QString convertFillMarkers(const QString &input)
{
    QString text = RegexRewrite::replaceMatches(
        u"\u22A2filltext:name=([^:]+)(?::width=[^:]+)?(?::default=([^\u22A3]+?))?:?\u22A3", input,
        [](const Groups &groups) { return FillInMacros::input(*groups[1], groups[2]); });
    text = RegexRewrite::replaceMatches(
        u"\u22A2fillpopup:name=([^:]+):default=([^\u22A3]+):?\u22A3", text, [](const Groups &groups) {
            return FillInMacros::select(std::nullopt, groups[2]->split(u':', Qt::SkipEmptyParts));
        });
    return RegexRewrite::replaceMatches(
        u"\u22A2fillarea:name=([^:]+)(?::width=[^:]+)?(?::height=[^:]+)?(?::default=([^\u22A3]+?))?:?\u22A3", text,
        [](const Groups &groups) { return FillInMacros::textarea(*groups[1], groups[2]); });
}

QString unwrapScissorsMarkers(const QString &text)
{
    return RegexRewrite::replaceMatches(
        u"\u2704([^\u231B]*)\u231B", text, [](const Groups &groups) { return *groups[1]; });
}

QString convertDateTags(const QString &input)
{
    QString text = input;
    if (text.contains(u'<')) {
        for (size_t index = 0; index < dateTags.size(); ++index) {
            const QString macro = QString::fromUtf16(dateTags[index].second);
            text.replace(u'<' + QString::fromUtf16(dateTags[index].first) + u'>', macro);
            text.replace(u'<' + QString::fromUtf16(capitalisedTags[index]) + u'>', macro);
        }
    }
    return RegexRewrite::replaceMatches(u"<[Dd]ate:([^>]+)>", text,
        [](const Groups &groups) { return QStringLiteral("{{date:") + *groups[1] + QStringLiteral("}}"); });
}

QString convertFieldTags(const QString &input)
{
    QString text = input;
    for (const auto &[pattern, kind] :
        {std::pair {u"<[Ff]ill:([^>]+)>", u"input"}, std::pair {u"<[Ii]nput:([^>]+)>", u"input"},
            std::pair {u"<[Tt]extarea:([^>]+)>", u"textarea"}, std::pair {u"<[Pp]opup:([^>]+)>", u"select"}}) {
        const QString opening = QStringLiteral("{{") + QString::fromUtf16(kind) + u':';
        text = RegexRewrite::replaceMatches(
            pattern, text, [&](const Groups &groups) { return opening + *groups[1] + QStringLiteral("}}"); });
    }
    return text;
}

} // namespace TypeIt4MeMacroConverter
