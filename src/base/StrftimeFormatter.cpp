#include "base/StrftimeFormatter.h"

#include "base/Graphemes.h"
#include "base/IcuString.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>

namespace StrftimeFormatter {

namespace {

constexpr QStringView patternLetters = u"GyYuUrQqMLwWdDFgEecahHKkjJmsSAzZOvVXx";

struct StrftimeCode
{
    QStringView code;
    QStringView pattern;
};

// Tried in order; the first code whose characters match wins, so "%1I" must
// come before anything starting with "%1".
constexpr std::array<StrftimeCode, 24> codeTable {{
    {u"%1I", u"h"},
    {u"%%", u"%"},
    {u"%Y", u"yyyy"},
    {u"%y", u"yy"},
    {u"%m", u"MM"},
    {u"%B", u"MMMM"},
    {u"%b", u"MMM"},
    {u"%d", u"dd"},
    {u"%e", u"d"},
    {u"%j", u"DDD"},
    {u"%A", u"EEEE"},
    {u"%a", u"EEE"},
    {u"%H", u"HH"},
    {u"%I", u"hh"},
    {u"%M", u"mm"},
    {u"%S", u"ss"},
    {u"%p", u"a"},
    {u"%Z", u"zzz"},
    {u"%z", u"Z"},
    {u"%T", u"HH:mm:ss"},
    {u"%R", u"HH:mm"},
    {u"%F", u"yyyy-MM-dd"},
    {u"%n", u"\n"},
    {u"%t", u"\t"},
}};

bool isLetter(QStringView character)
{
    return !character.isEmpty() && u_isUAlphabetic(character.toUcs4().value(0));
}

bool isPatternLetter(QStringView character)
{
    return character.size() == 1 && patternLetters.contains(character.front());
}

bool isRuntimeCode(QStringView character)
{
    return character == u"w" || character == u"c";
}

// The table entry whose code the clusters spell from `position` on. Codes are
// ASCII, so each of their UTF-16 units is one cluster.
const StrftimeCode *matchCode(const QList<QStringView> &characters, qsizetype position)
{
    for (const StrftimeCode &entry : codeTable) {
        if (position + entry.code.size() > characters.size())
            continue;
        bool matches = true;
        for (qsizetype i = 0; i < entry.code.size() && matches; ++i)
            matches = characters[position + i] == entry.code.mid(i, 1);
        if (matches)
            return &entry;
    }
    return nullptr;
}

// Letters and apostrophes collect in a literal run that is written quoted, so
// that the date formatter prints them as they are.
class PatternBuilder
{
public:
    void appendLiteral(QStringView character)
    {
        if (isLetter(character) || character == u"'") {
            m_run += character;
        } else {
            closeRun();
            m_output += character;
        }
    }
    void appendPattern(QStringView pattern)
    {
        closeRun();
        m_output += pattern;
    }
    QString finish()
    {
        closeRun();
        return m_output;
    }

private:
    void closeRun()
    {
        if (m_run.isEmpty())
            return;
        QString escaped = m_run;
        escaped.replace(QStringLiteral("'"), QStringLiteral("''"));
        m_output += u'\'' + escaped + u'\'';
        m_run.clear();
    }

    QString m_output;
    QString m_run;
};

QString formatWithPattern(
    const QDateTime &date, const QString &pattern, const icu::Locale &locale, const icu::TimeZone &timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icuAlias(pattern), locale, status);
    if (U_FAILURE(status))
        return {};
    formatter.setTimeZone(timeZone);
    icu::UnicodeString text;
    formatter.format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString formatWithMediumStyles(const QDateTime &date, const icu::Locale &locale, const icu::TimeZone &timeZone)
{
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
    if (!formatter)
        return {};
    formatter->setTimeZone(timeZone);
    icu::UnicodeString text;
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

// 0 for Sunday through 6 for Saturday, in the given zone.
int weekdayNumber(const QDateTime &date, const icu::TimeZone &timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(timeZone, status);
    calendar.setTime(UDate(date.toMSecsSinceEpoch()), status);
    const int32_t weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    return U_SUCCESS(status) ? weekday - UCAL_SUNDAY : 0;
}

} // namespace

bool isDatePattern(QStringView format)
{
    bool insideQuotes = false;
    bool sawPatternLetter = false;
    for (QStringView character : Graphemes::split(format)) {
        if (character == u"'") {
            insideQuotes = !insideQuotes;
        } else if (!insideQuotes && isLetter(character)) {
            if (!isPatternLetter(character))
                return false;
            sawPatternLetter = true;
        }
    }
    return sawPatternLetter;
}

QString convertStrftimeFormat(QStringView format)
{
    if (!format.contains(u'%') && isDatePattern(format))
        return format.toString();

    const QList<QStringView> characters = Graphemes::split(format);
    PatternBuilder builder;
    for (qsizetype i = 0; i < characters.size();) {
        if (characters[i] == u"%") {
            if (i + 1 < characters.size() && isRuntimeCode(characters[i + 1])) {
                builder.appendPattern(u'%' + characters[i + 1].toString());
                i += 2;
                continue;
            }
            if (const StrftimeCode *entry = matchCode(characters, i)) {
                builder.appendPattern(entry->pattern);
                i += entry->code.size();
                continue;
            }
        }
        builder.appendLiteral(characters[i]);
        ++i;
    }
    return builder.finish();
}

QString formatDateStrftime(
    const QDateTime &date, QStringView format, const icu::Locale &locale, const icu::TimeZone &timeZone)
{
    QString result;
    QString segment;
    const auto renderSegment = [&] {
        if (segment.isEmpty())
            return;
        result += formatWithPattern(date, convertStrftimeFormat(segment), locale, timeZone);
        segment.clear();
    };

    const QList<QStringView> characters = Graphemes::split(format);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QStringView character = characters[i];
        const QStringView next = i + 1 < characters.size() ? characters[i + 1] : QStringView();
        if (character != u"%" || next.isEmpty()) {
            segment += character;
        } else if (next == u"%") {
            // Kept doubled so that the second sign can never start a code.
            segment += u"%%";
            ++i;
        } else if (next == u"w") {
            renderSegment();
            result += QString::number(weekdayNumber(date, timeZone));
            ++i;
        } else if (next == u"c") {
            renderSegment();
            result += formatWithMediumStyles(date, locale, timeZone);
            ++i;
        } else {
            segment += character;
        }
    }
    renderSegment();
    return result;
}

} // namespace StrftimeFormatter
