#pragma once

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <optional>
#include <utility>

// Zip archives of stored entries, written here so that a test can have any
// number of entries and the end records that writers put after them.
namespace StoredZip {

enum class EndRecords {
    Plain, // the 16-bit count, exact
    Zip64, // 65,535 in the plain record and the true count in a ZIP64 record
    LowBitsOnly, // no ZIP64 record and only the count's low 16 bits
};

inline QByteArray littleEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int index = 0; index < width; ++index)
        bytes.append(char((value >> (8 * index)) & 0xFF));
    return bytes;
}

// `declaredCount` stands in for the number of entries in the end records
// when given, for an archive that claims more than it holds.
inline QByteArray archive(const QList<std::pair<QByteArray, QByteArray>> &entries, EndRecords ends,
    std::optional<quint64> declaredCount = std::nullopt)
{
    QByteArray zip;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const quint64 crc = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        // Version, flags, method "stored", time, date, checksum and sizes.
        const QByteArray common = littleEndian(20, 2) + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 4)
            + littleEndian(crc, 4) + littleEndian(quint64(data.size()), 4) + littleEndian(quint64(data.size()), 4)
            + littleEndian(quint64(name.size()), 2) + littleEndian(0, 2);
        directory += littleEndian(0x02014B50, 4) + littleEndian(20, 2) + common + littleEndian(0, 2)
            + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(0, 4) + littleEndian(quint64(zip.size()), 4)
            + name;
        zip += littleEndian(0x04034B50, 4) + common + name + data;
    }
    const quint64 count = declaredCount.value_or(quint64(entries.size()));
    const quint64 directoryAt = quint64(zip.size());
    zip += directory;
    quint64 plainCount = count;
    if (ends == EndRecords::Zip64) {
        plainCount = qMin<quint64>(count, 0xFFFF);
        const quint64 recordAt = quint64(zip.size());
        zip += littleEndian(0x06064B50, 4) + littleEndian(44, 8) + littleEndian(45, 2) + littleEndian(45, 2)
            + littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(count, 8) + littleEndian(count, 8)
            + littleEndian(quint64(directory.size()), 8) + littleEndian(directoryAt, 8);
        zip += littleEndian(0x07064B50, 4) + littleEndian(0, 4) + littleEndian(recordAt, 8) + littleEndian(1, 4);
    } else if (ends == EndRecords::LowBitsOnly) {
        plainCount = count & 0xFFFF;
    }
    zip += littleEndian(0x06054B50, 4) + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(plainCount, 2)
        + littleEndian(plainCount, 2) + littleEndian(quint64(directory.size()), 4) + littleEndian(directoryAt, 4)
        + littleEndian(0, 2);
    return zip;
}

} // namespace StoredZip
