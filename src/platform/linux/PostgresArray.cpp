#include "platform/linux/PostgresArray.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The element types' object ids, fixed in every PostgreSQL release.
constexpr quint32 textOid = 25;
constexpr quint32 byteaOid = 17;

void append(QByteArray &out, qint32 value)
{
    const qint32 bigEndian = qToBigEndian(value);
    out.append(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian);
}

// Dimensions, a has-nulls flag, the element type, one dimension's length
// and lower bound, then each element as its length (-1 for null) and bytes.
QByteArray binaryArray(quint32 elementOid, const QList<std::optional<QByteArray>> &elements)
{
    QByteArray out;
    const bool hasNulls = std::any_of(
        elements.cbegin(), elements.cend(), [](const std::optional<QByteArray> &element) { return !element; });
    append(out, 1);
    append(out, hasNulls ? 1 : 0);
    append(out, qint32(elementOid));
    append(out, qint32(elements.size()));
    append(out, 1);
    for (const std::optional<QByteArray> &element : elements) {
        append(out, element ? qint32(element->size()) : -1);
        if (element)
            out.append(*element);
    }
    return out;
}

} // namespace

namespace PostgresArray {

QByteArray text(const QList<std::optional<QByteArray>> &elements)
{
    return binaryArray(textOid, elements);
}

QByteArray bytea(const QList<std::optional<QByteArray>> &elements)
{
    return binaryArray(byteaOid, elements);
}

} // namespace PostgresArray
