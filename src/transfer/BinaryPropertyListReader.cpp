#include "transfer/ImportLimits.h"
#include "transfer/PropertyListReader.h"

#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <unordered_set>

// The "bplist00" layout: an 8-byte header, the objects, a table of object
// offsets, and a 32-byte trailer naming the width of offsets and object
// references, the number of objects, the root and where the table starts.
// Objects refer to each other by index, so one object may be used many times
// and a broken file may refer back to an enclosing object.
namespace {

constexpr qsizetype headerSize = 8;
constexpr qsizetype trailerSize = 32;

struct Refused
{
    PropertyListReadError error;
};

class BinaryReader
{
public:
    explicit BinaryReader(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    PropertyList document()
    {
        if (m_bytes.size() < headerSize + trailerSize + 1)
            fail(QStringLiteral("too short"));
        const qsizetype trailer = m_bytes.size() - trailerSize;
        m_offsetWidth = byteAt(trailer + 6);
        m_referenceWidth = byteAt(trailer + 7);
        const quint64 objectCount = unsignedAt(trailer + 8, 8);
        const quint64 root = unsignedAt(trailer + 16, 8);
        const quint64 tableStart = unsignedAt(trailer + 24, 8);
        if (m_offsetWidth < 1 || m_offsetWidth > 8 || m_referenceWidth < 1 || m_referenceWidth > 8)
            fail(QStringLiteral("bad trailer"));
        if (objectCount == 0 || root >= objectCount || tableStart < quint64(headerSize) || tableStart > quint64(trailer)
            || objectCount > (quint64(trailer) - tableStart) / quint64(m_offsetWidth))
            fail(QStringLiteral("bad object table"));
        m_objectCount = objectCount;
        m_tableStart = qsizetype(tableStart);
        return object(root, 1);
    }

private:
    quint8 byteAt(qsizetype at) const { return quint8(m_bytes[at]); }

    quint64 unsignedAt(qsizetype at, int width) const
    {
        quint64 value = 0;
        for (int index = 0; index < width; ++index)
            value = (value << 8) | byteAt(at + index);
        return value;
    }

    // Checks that `count` items of `width` bytes start at `at` and end before
    // the offset table.
    void need(qsizetype at, quint64 count, int width) const
    {
        if (at > m_tableStart || count > quint64(m_tableStart - at) / quint64(width))
            fail(QStringLiteral("object runs past its end"));
    }

    qsizetype offsetOf(quint64 reference) const
    {
        if (reference >= m_objectCount)
            fail(QStringLiteral("reference to a missing object"));
        const quint64 offset = unsignedAt(m_tableStart + qsizetype(reference) * m_offsetWidth, m_offsetWidth);
        if (offset < quint64(headerSize) || offset >= quint64(m_tableStart))
            fail(QStringLiteral("object offset out of range"));
        return qsizetype(offset);
    }

    // The length of a container, string or data object: the marker's low
    // nibble, or an integer object right after the marker when that is 0xF.
    quint64 length(qsizetype &at, quint8 marker) const
    {
        if ((marker & 0x0F) != 0x0F)
            return marker & 0x0F;
        need(at, 1, 1);
        const quint8 intMarker = byteAt(at);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            fail(QStringLiteral("bad length"));
        const int width = 1 << (intMarker & 0x0F);
        need(at + 1, 1, width);
        const quint64 value = unsignedAt(at + 1, width);
        at += 1 + width;
        return value;
    }

    PropertyList object(quint64 reference, int depth)
    {
        if (depth > ImportLimits::maxNesting)
            refuse(QStringLiteral("it is nested more than %1 levels deep").arg(ImportLimits::maxNesting));
        if (++m_nodes > ImportLimits::maxNodes)
            throw Refused {{.unsafe = true, .detail = {}, .tooManyValues = true}};
        if (!m_path.insert(reference).second)
            refuse(QStringLiteral("it contains itself"));
        PropertyList result = objectAt(offsetOf(reference), depth);
        m_path.erase(reference);
        return result;
    }

    PropertyList objectAt(qsizetype at, int depth)
    {
        const quint8 marker = byteAt(at++);
        const quint8 low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return PropertyList(marker == 0x09);
            break;
        case 0x1:
            return PropertyList(PropertyList::Integer {integer(at, low)});
        case 0x2:
            return PropertyList(realNumber(at, low));
        case 0x3:
            if (marker == 0x33)
                return PropertyList(date(at));
            break;
        case 0x4: {
            const quint64 size = length(at, marker);
            need(at, size, 1);
            charge(size);
            return PropertyList(m_bytes.mid(at, qsizetype(size)));
        }
        case 0x5: {
            const quint64 size = length(at, marker);
            need(at, size, 1);
            charge(size);
            return PropertyList(QString::fromLatin1(m_bytes.constData() + at, qsizetype(size)));
        }
        case 0x6:
            return PropertyList(utf16(at, marker));
        case 0x8:
            // A keyed archive's object reference; read as its number.
            need(at, 1, low + 1);
            return PropertyList(PropertyList::Integer {qint64(unsignedAt(at, low + 1))});
        case 0xA:
        case 0xC:
            return PropertyList(array(at, marker, depth));
        case 0xD:
            return PropertyList(dictionary(at, marker, depth));
        default:
            break;
        }
        fail(QStringLiteral("unknown object type"));
    }

    // A text or data object is copied once per use, so each use counts at
    // its full length; `size` is at most the file's size, so the sum cannot
    // overflow before it passes the limit.
    void charge(quint64 size)
    {
        m_characters += qint64(size);
        if (m_characters > ImportLimits::maxContentCharacters)
            throw Refused {{.unsafe = true, .detail = {}, .tooManyCharacters = true}};
    }

    qint64 integer(qsizetype at, quint8 exponent) const
    {
        if (exponent > 4)
            fail(QStringLiteral("bad integer"));
        const int width = 1 << exponent;
        need(at, 1, width);
        // 16-byte integers keep their low 8 bytes, as other readers do.
        return qint64(width == 16 ? unsignedAt(at + 8, 8) : unsignedAt(at, width));
    }

    double realNumber(qsizetype at, quint8 exponent) const
    {
        if (exponent == 2) {
            need(at, 1, 4);
            const quint32 bits = quint32(unsignedAt(at, 4));
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        if (exponent == 3) {
            need(at, 1, 8);
            const quint64 bits = unsignedAt(at, 8);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        fail(QStringLiteral("bad real number"));
    }

    QDateTime date(qsizetype at) const
    {
        const double seconds = realNumber(at, 3);
        // Seconds since 2001-01-01 UTC; beyond a few thousand years means a
        // broken file.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11)
            fail(QStringLiteral("bad date"));
        static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        return reference.addMSecs(qint64(std::llround(seconds * 1000.0)));
    }

    QString utf16(qsizetype at, quint8 marker)
    {
        const quint64 units = length(at, marker);
        need(at, units, 2);
        charge(units);
        QString text(qsizetype(units), Qt::Uninitialized);
        for (qsizetype index = 0; index < qsizetype(units); ++index)
            text[index] = QChar(char16_t(unsignedAt(at + 2 * index, 2)));
        return text;
    }

    PropertyList::Array array(qsizetype at, quint8 marker, int depth)
    {
        const quint64 count = length(at, marker);
        need(at, count, m_referenceWidth);
        PropertyList::Array items;
        items.reserve(size_t(count));
        for (quint64 index = 0; index < count; ++index)
            items.push_back(object(unsignedAt(at + qsizetype(index) * m_referenceWidth, m_referenceWidth), depth + 1));
        return items;
    }

    PropertyList::Dictionary dictionary(qsizetype at, quint8 marker, int depth)
    {
        const quint64 count = length(at, marker);
        need(at, count, 2 * m_referenceWidth);
        PropertyList::Dictionary entries;
        const qsizetype valuesAt = at + qsizetype(count) * m_referenceWidth;
        for (quint64 index = 0; index < count; ++index) {
            const qsizetype step = qsizetype(index) * m_referenceWidth;
            PropertyList key = object(unsignedAt(at + step, m_referenceWidth), depth + 1);
            if (!key.string())
                fail(QStringLiteral("dictionary key that is not a string"));
            entries.insert(*key.string(), object(unsignedAt(valuesAt + step, m_referenceWidth), depth + 1));
        }
        return entries;
    }

    [[noreturn]] void fail(const QString &detail) const { throw Refused {{false, detail}}; }
    [[noreturn]] void refuse(const QString &detail) const { throw Refused {{true, detail}}; }

    const QByteArray &m_bytes;
    int m_offsetWidth = 0;
    int m_referenceWidth = 0;
    quint64 m_objectCount = 0;
    qsizetype m_tableStart = 0;
    qint64 m_nodes = 0;
    qint64 m_characters = 0;
    std::unordered_set<quint64> m_path;
};

} // namespace

namespace PropertyListReader {

Result readBinary(const QByteArray &bytes)
{
    try {
        return BinaryReader(bytes).document();
    } catch (const Refused &refused) {
        return refused.error;
    }
}

} // namespace PropertyListReader
