#include "base/Json.h"

#include "base/Logging.h"

namespace JsonText {

namespace {

VERBATIX_LOGGING_CATEGORY(lcJson, "Json")

bool readDigits(QStringView text, qsizetype at, int count, int *value)
{
    if (at + count > text.size())
        return false;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[at + i];
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c.unicode() - u'0');
    }
    *value = result;
    return true;
}

// "Z", "+HH:MM" or "+HHMM" (and "-") at the end of the text, as seconds east
// of UTC.
std::optional<int> parseZone(QStringView zone)
{
    if (zone == u"Z")
        return 0;
    if (zone.size() != 6 && zone.size() != 5)
        return std::nullopt;
    const QChar sign = zone[0];
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    int hours = 0, minutes = 0;
    const qsizetype minutesAt = zone.size() == 6 ? 4 : 3;
    if (!readDigits(zone, 1, 2, &hours) || !readDigits(zone, minutesAt, 2, &minutes))
        return std::nullopt;
    if (zone.size() == 6 && zone[3] != u':')
        return std::nullopt;
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return sign == u'+' ? seconds : -seconds;
}

} // namespace

QString isoDateTimeText(const QDateTime &dateTime)
{
    QDateTime utc = dateTime.toUTC();
    // The readers take four-digit years only; a date they refuse would make
    // the whole file unreadable at the next start.
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) {
        qCWarning(lcJson, "Writing the current time in place of a date that cannot be stored.");
        utc = QDateTime::currentDateTimeUtc();
    }
    // Not QDateTime::toString(): it goes through the calendar registry, which
    // static destruction has already emptied when the last flush runs from
    // exit() (a lost display), and every date would become "Z".
    const QDate date = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(), date.day(), time.hour(),
        time.minute(), time.second());
}

std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by the zone
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 20 || !readDigits(text, 0, 4, &year) || text[4] != u'-'
        || !readDigits(text, 5, 2, &month) || text[7] != u'-' || !readDigits(text, 8, 2, &day)
        || text[10] != u'T' || !readDigits(text, 11, 2, &hour) || text[13] != u':'
        || !readDigits(text, 14, 2, &minute) || text[16] != u':' || !readDigits(text, 17, 2, &second))
        return std::nullopt;
    const std::optional<int> offset = parseZone(text.sliced(19));
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!offset || !date.isValid() || !time.isValid())
        return std::nullopt;
    // Not through a QTimeZone of the offset, which is built on the heap for
    // each date read: a library's load reads thousands.
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    // Only the canonical 36-character form: braces or other spellings that
    // QUuid would accept are not identifiers the files ever held.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

std::string typeName(const Json &value)
{
    return value.is_number() ? "number" : value.type_name();
}

QByteArray pretty(const Json &value)
{
    return QByteArray::fromStdString(value.dump(2));
}

QByteArray compact(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

Json parse(const QByteArray &bytes)
{
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception &error) {
        // Also a number too large for a double, which the parser reports as
        // out of range rather than as a syntax error.
        throw JsonDecodeError(std::string("not valid JSON: ") + error.what());
    }
}

} // namespace JsonText

namespace nlohmann {

namespace {

const std::string &requireString(const json &j)
{
    if (!j.is_string())
        throw JsonDecodeError("expected a string, found " + JsonText::typeName(j));
    return j.get_ref<const std::string &>();
}

// Reads a string value through `parse`, which gives no value for bad text.
template <typename T, typename Parser> T parseString(const json &j, Parser parse, const char *complaint)
{
    const std::string &text = requireString(j);
    std::optional<T> parsed = parse(QString::fromStdString(text));
    if (!parsed)
        throw JsonDecodeError(std::string(complaint) + " \"" + text + "\"");
    return std::move(*parsed);
}

} // namespace

void adl_serializer<QString>::from_json(const json &j, QString &value)
{
    value = QString::fromStdString(requireString(j));
}

void adl_serializer<QUuid>::from_json(const json &j, QUuid &value)
{
    value = parseString<QUuid>(j, JsonText::parseUuid, "invalid UUID");
}

void adl_serializer<QDateTime>::from_json(const json &j, QDateTime &value)
{
    value = parseString<QDateTime>(j, JsonText::parseIsoDateTime,
                                   "invalid date (expected ISO 8601 such as 2025-01-31T09:30:00Z):");
}

void adl_serializer<QByteArray>::from_json(const json &j, QByteArray &value)
{
    const std::string &text = requireString(j);
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonDecodeError(std::string("invalid Base64 data"));
    value = std::move(*decoded);
}

} // namespace nlohmann
