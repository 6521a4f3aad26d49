#include "transfer/SimpleZipReader.h"

#include "transfer/ImportError.h"
#include "transfer/ImportLimits.h"

#include <QLocale>

#include <zlib.h>

namespace SimpleZipReader {

QString SkippedEntry::warning() const
{
    if (!name)
        return QStringLiteral("The rest of the Alfred archive was skipped: ") + reason + u'.';
    return u'\'' + *name + QStringLiteral("' in the Alfred archive was skipped: it ") + reason + u'.';
}

QString SkippedEntry::cause() const
{
    if (!name)
        return reason;
    return u'\'' + *name + QStringLiteral("' ") + reason;
}

namespace {

constexpr qsizetype endRecordSize = 22;
constexpr qsizetype centralRecordSize = 46;
constexpr qsizetype localHeaderSize = 30;
constexpr qsizetype longestComment = 65535;
constexpr qsizetype zip64LocatorSize = 20;
constexpr qsizetype zip64EndRecordSize = 56;

quint32 readUInt16(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}

quint32 readUInt32(const QByteArray &bytes, qsizetype at)
{
    return readUInt16(bytes, at) | readUInt16(bytes, at + 2) << 16;
}

quint64 readUInt64(const QByteArray &bytes, qsizetype at)
{
    return quint64(readUInt32(bytes, at)) | quint64(readUInt32(bytes, at + 4)) << 32;
}

bool hasSignature(const QByteArray &bytes, qsizetype at, quint32 signature)
{
    return at >= 0 && at + 4 <= bytes.size() && readUInt32(bytes, at) == signature;
}

bool fits(const QByteArray &bytes, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at <= bytes.size() && length <= bytes.size() - at;
}

[[noreturn]] void corrupt(const QString &reason)
{
    throw ImportError::parseError(
        QStringLiteral("The Alfred archive is corrupt or truncated (") + reason + QStringLiteral(")."));
}

QString entryName(const QByteArray &bytes, qsizetype at, qsizetype length)
{
    QString name;
    const QByteArrayView raw(bytes.constData() + at, length);
    if (raw.isValidUtf8())
        name = QString::fromUtf8(raw);
    return name;
}

bool isLeftOut(const QString &name)
{
    return name.endsWith(u'/') || name.startsWith(QStringLiteral("__MACOSX/"));
}

struct Declared
{
    quint32 method;
    qint64 compressedSize;
    qint64 uncompressedSize;
};

QString counted(quint64 number)
{
    return QLocale(QLocale::English).toString(number);
}

// `count` is the number, or "more than" the limit where that is all known.
[[noreturn]] void tooManyEntries(const QString &count)
{
    throw ImportError::refused(QStringLiteral("The Alfred archive holds %1 entries; one import takes at most %2.")
                                   .arg(count, counted(ImportLimits::maxNodes)));
}

// Collects the readable entries and a sentence for each one left out, and
// keeps the running total that the archive's limit applies to.
class Extractor
{
public:
    explicit Extractor(const QByteArray &archive)
        : m_archive(archive)
    { }

    void skip(const QString &name, const QString &reason) { m_contents.skipped.append({name, reason}); }

    void skipRest() { m_contents.skipped.append({std::nullopt, QStringLiteral("a file header is cut off")}); }

    // Appends the entry unless it is left out, uses another method or cannot
    // be read.
    void take(const QString &name, const Declared &declared, qsizetype dataAt)
    {
        if (isLeftOut(name))
            return;
        if (declared.uncompressedSize > maxEntryBytes)
            return skip(name, QStringLiteral("exceeds the 16 MB per-file size limit"));
        if (m_total + declared.uncompressedSize > maxTotalBytes)
            throw ImportError::parseError(QStringLiteral("The Alfred archive exceeds the 64 MB total size limit."));
        if ((declared.method & ~0x8u) != 0)
            return;
        if (declared.uncompressedSize > ratioCheckedFromBytes
            && declared.uncompressedSize > declared.compressedSize * maxInflationRatio)
            return skip(name, QStringLiteral("is compressed too far to unpack safely"));
        const QByteArray compressed = m_archive.mid(dataAt, qsizetype(declared.compressedSize));
        std::optional<QByteArray> contents;
        if (declared.method == 0)
            contents = compressed;
        else if (declared.uncompressedSize == 0)
            contents = QByteArray();
        else
            contents = inflate(compressed, declared.uncompressedSize);
        if (!contents || contents->size() != declared.uncompressedSize)
            return skip(name, QStringLiteral("does not match its declared size"));
        m_total += contents->size();
        m_contents.entries.append({name, std::move(*contents)});
    }

    // Counts one more entry of the archive, read or not; throws past the
    // limit, so that an archive of countless empty entries costs nothing.
    void countEntry()
    {
        if (++m_entries > ImportLimits::maxNodes)
            tooManyEntries(QStringLiteral("more than ") + counted(ImportLimits::maxNodes));
    }

    bool foundAny() const { return !m_contents.entries.isEmpty() || !m_contents.skipped.isEmpty(); }
    Contents finish() { return std::exchange(m_contents, {}); }

private:
    const QByteArray &m_archive;
    Contents m_contents;
    qint64 m_total = 0;
    qint64 m_entries = 0;
};

struct Directory
{
    quint64 count;
    qint64 offset;
};

// The entry count and where the directory starts: from the ZIP64 end record
// when a locator right before the end record points to one, since the plain
// record holds only 16 bits of the count (and writers put 65,535 there).
Directory directoryOf(const QByteArray &archive, qsizetype endRecord)
{
    const qsizetype locator = endRecord - zip64LocatorSize;
    if (hasSignature(archive, locator, 0x07064B50)) {
        const quint64 zip64Record = readUInt64(archive, locator + 8);
        if (zip64Record < quint64(locator) && fits(archive, qint64(zip64Record), zip64EndRecordSize)
            && hasSignature(archive, qsizetype(zip64Record), 0x06064B50)) {
            const quint64 offset = readUInt64(archive, qsizetype(zip64Record) + 48);
            return {readUInt64(archive, qsizetype(zip64Record) + 32),
                offset > quint64(archive.size()) ? qint64(archive.size()) : qint64(offset)};
        }
    }
    return {readUInt16(archive, endRecord + 10), readUInt32(archive, endRecord + 16)};
}

// Throws when the directory itself is broken: then no entry can be trusted.
// Records past the declared count are read too: some writers keep only the
// low 16 bits of a larger count, and the entries must not be cut short.
void walkCentralDirectory(const QByteArray &archive, qsizetype endRecord, Extractor &extractor)
{
    const Directory directory = directoryOf(archive, endRecord);
    if (directory.count > quint64(ImportLimits::maxNodes))
        tooManyEntries(counted(directory.count));
    qint64 at = directory.offset;
    const QString incomplete = QStringLiteral("central directory is incomplete");
    for (quint64 index = 0;; ++index) {
        if (index >= directory.count && !hasSignature(archive, qsizetype(at), 0x02014B50))
            break;
        extractor.countEntry();
        if (!fits(archive, at, centralRecordSize) || !hasSignature(archive, qsizetype(at), 0x02014B50))
            corrupt(incomplete);
        const qsizetype record = qsizetype(at);
        const Declared declared {
            readUInt16(archive, record + 10), readUInt32(archive, record + 20), readUInt32(archive, record + 24)};
        const qsizetype nameLength = readUInt16(archive, record + 28);
        const qsizetype extraLength = readUInt16(archive, record + 30);
        const qsizetype commentLength = readUInt16(archive, record + 32);
        const qint64 localHeader = readUInt32(archive, record + 42);
        if (!fits(archive, record + centralRecordSize, nameLength))
            corrupt(incomplete);
        const QString name = entryName(archive, record + centralRecordSize, nameLength);
        at = record + centralRecordSize + nameLength + extraLength + commentLength;
        if (isLeftOut(name))
            continue;
        if (!fits(archive, localHeader, localHeaderSize)
            || !hasSignature(archive, qsizetype(localHeader), 0x04034B50)) {
            extractor.skip(name, QStringLiteral("has no valid local header"));
            continue;
        }
        const qint64 dataAt = localHeader + localHeaderSize + readUInt16(archive, qsizetype(localHeader) + 26)
            + readUInt16(archive, qsizetype(localHeader) + 28);
        if (!fits(archive, dataAt, declared.compressedSize)) {
            extractor.skip(name, QStringLiteral("is cut off"));
            continue;
        }
        extractor.take(name, declared, qsizetype(dataAt));
    }
}

// Stops at the first bytes that are not a whole local header with its data:
// nothing after them can be located.
void scanLocalHeaders(const QByteArray &archive, Extractor &extractor)
{
    qsizetype at = 0;
    while (hasSignature(archive, at, 0x04034B50)) {
        extractor.countEntry();
        if (!fits(archive, at, localHeaderSize))
            return extractor.skipRest();
        const Declared declared {
            readUInt16(archive, at + 8), readUInt32(archive, at + 18), readUInt32(archive, at + 22)};
        const qsizetype nameLength = readUInt16(archive, at + 26);
        const qsizetype extraLength = readUInt16(archive, at + 28);
        if (!fits(archive, at + localHeaderSize, nameLength + extraLength))
            return extractor.skipRest();
        const QString name = entryName(archive, at + localHeaderSize, nameLength);
        const qsizetype dataAt = at + localHeaderSize + nameLength + extraLength;
        if (!fits(archive, dataAt, declared.compressedSize))
            return extractor.skip(name, QStringLiteral("is cut off"));
        extractor.take(name, declared, dataAt);
        at = dataAt + qsizetype(declared.compressedSize);
    }
}

} // namespace

std::optional<qsizetype> findEndOfCentralDirectory(const QByteArray &archive)
{
    if (archive.size() < endRecordSize)
        return std::nullopt;
    const qsizetype lowest = qMax<qsizetype>(0, archive.size() - endRecordSize - longestComment);
    for (qsizetype at = archive.size() - endRecordSize; at >= lowest; --at) {
        if (hasSignature(archive, at, 0x06054B50)
            && at + endRecordSize + qsizetype(readUInt16(archive, at + 20)) == archive.size())
            return at;
    }
    return std::nullopt;
}

std::optional<QByteArray> inflate(const QByteArray &compressed, qint64 uncompressedSize)
{
    // One byte of room beyond the declared size shows a stream that goes on.
    QByteArray output(qsizetype(uncompressedSize + 1), Qt::Uninitialized);
    z_stream stream {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    const int status = ::inflate(&stream, Z_FINISH);
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != uncompressedSize)
        return std::nullopt;
    output.truncate(qsizetype(produced));
    return output;
}

Contents read(const QByteArray &archive)
{
    if (const auto endRecord = findEndOfCentralDirectory(archive)) {
        Extractor extractor(archive);
        walkCentralDirectory(archive, *endRecord, extractor);
        if (extractor.foundAny())
            return extractor.finish();
    }
    Extractor extractor(archive);
    scanLocalHeaders(archive, extractor);
    return extractor.finish();
}

} // namespace SimpleZipReader
