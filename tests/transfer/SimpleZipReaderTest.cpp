#include "ImportFixtures.h"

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
        EXPECT_EQ(contents.skipped, each.skipped);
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
