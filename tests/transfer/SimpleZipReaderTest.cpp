#include "ImportFixtures.h"
#include "StoredZip.h"

#include "transfer/ImportError.h"
#include "transfer/SimpleZipReader.h"

#include <gtest/gtest.h>

#include <zlib.h>

using SimpleZipReader::ZipEntry;

namespace {

QList<ZipEntry> entries(const QByteArray &archive)
{
    return SimpleZipReader::read(archive).entries;
}

QByteArray deflateRaw(const QByteArray &data)
{
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(SimpleZipReaderTest, ReadsStoredAndDeflatedEntriesLeavingOutFoldersAndMetadata)
{
    EXPECT_EQ(entries(importFixtureBytes(QStringLiteral("zip/deflated.zip"))),
        (QList<ZipEntry> {{QStringLiteral("a.json"), "{\"a\": 1}"},
            {QStringLiteral("folder/b.txt"), QByteArray("hello ").repeated(50)}}));
    EXPECT_EQ(entries(importFixtureBytes(QStringLiteral("zip/stored.zip"))),
        (QList<ZipEntry> {{QStringLiteral("one.txt"), "first"}, {QStringLiteral("two.txt"), ""}}));
    EXPECT_EQ(entries(importFixtureBytes(QStringLiteral("zip/long-comment.zip"))),
        (QList<ZipEntry> {{QStringLiteral("c.txt"), "comment follows"}}));
}

// Past 65,535 entries the plain end record cannot hold the count: it is read
// from the ZIP64 record, or the directory is read on past the low 16 bits
// that some writers keep.
TEST(SimpleZipReaderTest, ReadsEveryEntryOfAnArchiveWithMoreThan65535)
{
    const struct
    {
        StoredZip::EndRecords ends;
        int count;
    } cases[] = {
        {StoredZip::EndRecords::Zip64, 65'536},
        {StoredZip::EndRecords::Zip64, 70'000},
        {StoredZip::EndRecords::LowBitsOnly, 65'537},
        {StoredZip::EndRecords::Plain, 3},
    };
    for (const auto &[ends, count] : cases) {
        SCOPED_TRACE(count);
        QList<std::pair<QByteArray, QByteArray>> written;
        for (int index = 0; index < count; ++index)
            written.append({"e" + QByteArray::number(index), QByteArray::number(index % 97)});
        const SimpleZipReader::Contents contents = SimpleZipReader::read(StoredZip::archive(written, ends));
        ASSERT_EQ(contents.entries.size(), count);
        EXPECT_TRUE(contents.skipped.isEmpty());
        EXPECT_EQ(contents.entries.last(), (ZipEntry {"e" + QString::number(count - 1), QByteArray::number((count - 1) % 97)}));
    }
}

TEST(SimpleZipReaderTest, RefusesAnArchiveOfMoreEntriesThanAnImportTakesNamingThem)
{
    const QByteArray claimsMore = StoredZip::archive({{"a", "1"}}, StoredZip::EndRecords::Zip64, 1'000'001);
    EXPECT_EQ(importFailure([&] { SimpleZipReader::read(claimsMore); }),
        QStringLiteral("The Alfred archive holds 1,000,001 entries; one import takes at most 1,000,000."));
}

TEST(SimpleZipReaderTest, FallsBackToLocalHeadersWhenTheEndRecordDoesNotReachTheEnd)
{
    const QByteArray archive = importFixtureBytes(QStringLiteral("zip/trailing-garbage.zip"));
    EXPECT_FALSE(SimpleZipReader::findEndOfCentralDirectory(archive));
    EXPECT_EQ(entries(archive).size(), 2);
}

TEST(SimpleZipReaderTest, SkipsEntriesOfOtherMethodsSilently)
{
    EXPECT_TRUE(entries(importFixtureBytes(QStringLiteral("zip/bzip2-only.zip"))).isEmpty());
    EXPECT_TRUE(entries(QByteArray()).isEmpty());
    EXPECT_TRUE(entries(QByteArray("short")).isEmpty());
}

TEST(SimpleZipReaderTest, TakesEntryNamesAsLabelsAndSkipsOnlyTheEntriesItCannotRead)
{
    const struct
    {
        const char *fixture;
        QStringList names;
        QStringList skipped;
    } cases[] = {
        {"zip/traversal.zip", {QStringLiteral("../escape.json")}, {}},
        {"zip/absolute.zip", {QStringLiteral("/etc/escape.json")}, {}},
        {"zip/bomb.zip", {},
            {QStringLiteral(
                "'zeros.bin' in the Alfred archive was skipped: it is compressed too far to unpack safely.")}},
        {"zip/size-mismatch.zip", {QStringLiteral("two.txt")},
            {QStringLiteral("'one.txt' in the Alfred archive was skipped: it does not match its declared size.")}},
        {"alfred/Symbols.alfredsnippets",
            {QStringLiteral("\\alpha [S1].json"), QStringLiteral("/slash [S2].json"),
                QStringLiteral("C:drive [S3].json"), QStringLiteral("../up [S4].json")},
            {QStringLiteral(
                "'broken [S5].json' in the Alfred archive was skipped: it does not match its declared size.")}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.fixture);
        const auto contents = SimpleZipReader::read(importFixtureBytes(QString::fromLatin1(each.fixture)));
        QStringList names;
        for (const auto &entry : contents.entries)
            names.append(entry.fileName);
        EXPECT_EQ(names, each.names);
        QStringList skipped;
        for (const auto &entry : contents.skipped)
            skipped.append(entry.warning());
        EXPECT_EQ(skipped, each.skipped);
    }
}

TEST(SimpleZipReaderTest, InflatesOnlyToExactlyTheDeclaredSize)
{
    const QByteArray data = QByteArray("abc").repeated(1000);
    const QByteArray compressed = deflateRaw(data);
    EXPECT_EQ(SimpleZipReader::inflate(compressed, data.size()), data);
    EXPECT_FALSE(SimpleZipReader::inflate(compressed, data.size() - 1));
    EXPECT_FALSE(SimpleZipReader::inflate(compressed, data.size() + 1));
    EXPECT_FALSE(SimpleZipReader::inflate(compressed.left(compressed.size() / 2), data.size()));
}

TEST(SimpleZipReaderTest, SurvivesAnArchiveCutAtEveryByte)
{
    const QByteArray whole = importFixtureBytes(QStringLiteral("zip/deflated.zip"));
    ASSERT_FALSE(whole.isEmpty());
    for (qsizetype length = 0; length < whole.size(); ++length) {
        try {
            for (const auto &entry : entries(whole.left(length)))
                EXPECT_FALSE(entry.fileName.isEmpty());
        } catch (const ImportError &error) {
            EXPECT_EQ(error.kind, ImportError::Kind::ParseError);
        }
    }
}
