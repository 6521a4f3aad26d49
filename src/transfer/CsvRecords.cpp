#include "transfer/CsvRecords.h"

#include "base/UnicodeText.h"
#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <optional>

namespace CsvRecords {

QList<QStringList> parse(QStringView text)
{
    if (text.size() > ImportLimits::maxContentCharacters)
        throw ImportError::tooManyCharacters();
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    const qsizetype length = text.size();
    qint64 fields = 0;
    const auto endField = [&] {
        if (++fields > ImportLimits::maxNodes)
            throw ImportError::tooManyValues();
        record.append(std::exchange(field, {}));
    };
    const auto endRecord = [&] {
        endField();
        records.append(std::exchange(record, {}));
    };
    for (qsizetype at = 0; at < length; ++at) {
        const QChar unit = text[at];
        if (inQuotes) {
            if (unit != u'"') {
                field.append(unit);
            } else if (at + 1 == length) {
                break;
            } else if (text[at + 1] == u'"') {
                field.append(u'"');
                ++at;
            } else {
                inQuotes = false;
            }
            continue;
        }
        switch (unit.unicode()) {
        case u'\n':
            endRecord();
            break;
        case u'\r':
            endRecord();
            if (at + 1 < length && text[at + 1] == u'\n')
                ++at;
            break;
        case u'"':
            inQuotes = true;
            break;
        case u',':
            endField();
            break;
        default:
            field.append(unit);
        }
    }
    if (!field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

namespace {

// Where the formula guard's apostrophe goes (or went): the first character
// after leading white space, when apostrophes from there lead to a formula
// sign. None when the field needs no guard.
std::optional<qsizetype> guardPosition(QStringView field)
{
    qsizetype firstVisible = 0;
    while (firstVisible < field.size() && UnicodeText::isWhitespace(field[firstVisible].unicode()))
        ++firstVisible;
    qsizetype sign = firstVisible;
    while (sign < field.size() && field[sign] == u'\'')
        ++sign;
    if (sign < field.size() && QStringView(u"=+-@").contains(field[sign]))
        return firstVisible;
    return std::nullopt;
}

} // namespace

QString unguardedField(const QString &field)
{
    const auto guard = guardPosition(field);
    if (!guard || field[*guard] != u'\'')
        return field;
    return QString(field).remove(*guard, 1);
}

QString escapeField(QStringView field)
{
    QString escaped;
    escaped.reserve(field.size() + 2);
    if (const auto guard = guardPosition(field)) {
        const qsizetype firstVisible = *guard;
        escaped.append(field.left(firstVisible)).append(u'\'').append(field.mid(firstVisible));
    } else {
        escaped.append(field);
    }
    escaped.replace(u'"', QStringLiteral("\"\""));
    if (escaped.contains(u',') || escaped.contains(u'"') || escaped.contains(u'\n') || escaped.contains(u'\r'))
        return u'"' + escaped + u'"';
    return escaped;
}

} // namespace CsvRecords
