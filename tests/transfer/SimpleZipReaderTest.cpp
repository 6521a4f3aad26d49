#include "ImportFixtures.h"

#include "transfer/ImportError.h"
#include "transfer/SimpleZipReader.h"

#include <gtest/gtest.h>

#include <zlib.h>

using SimpleZipReader::ZipEntry;

namespace {

QString zipFailure(const QByteArray &archive)
{
    return importFailure([&] { SimpleZipReader::entries(archive); });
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
    EXPECT_EQ(SimpleZipReader::entries(importFixtureBytes(QStringLiteral("zip/deflated.zip"))),
        (QList<ZipEntry> {{QStringLiteral("a.json"), "{\"a\": 1}"},
            {QStringLiteral("folder/b.txt"), QByteArray("hello ").repeated(50)}}));
    EXPECT_EQ(SimpleZipReader::entries(importFixtureBytes(QStringLiteral("zip/stored.zip"))),
        (QList<ZipEntry> {{QStringLiteral("one.txt"), "first"}, {QStringLiteral("two.txt"), ""}}));
    EXPECT_EQ(SimpleZipReader::entries(importFixtureBytes(QStringLiteral("zip/long-comment.zip"))),
        (QList<ZipEntry> {{QStringLiteral("c.txt"), "comment follows"}}));
}

TEST(SimpleZipReaderTest, FallsBackToLocalHeadersWhenTheEndRecordDoesNotReachTheEnd)
{
    const QByteArray archive = importFixtureBytes(QStringLiteral("zip/trailing-garbage.zip"));
    EXPECT_FALSE(SimpleZipReader::findEndOfCentralDirectory(archive));
    EXPECT_EQ(SimpleZipReader::entries(archive).size(), 2);
}

TEST(SimpleZipReaderTest, SkipsEntriesOfOtherMethodsSilently)
{
    EXPECT_TRUE(SimpleZipReader::entries(importFixtureBytes(QStringLiteral("zip/bzip2-only.zip"))).isEmpty());
    EXPECT_TRUE(SimpleZipReader::entries(QByteArray()).isEmpty());
    EXPECT_TRUE(SimpleZipReader::entries(QByteArray("short")).isEmpty());
}

TEST(SimpleZipReaderTest, RefusesUnsafeOrBrokenArchivesNamingTheEntry)
{
    const struct
    {
        const char *fixture;
        const char *message;
    } cases[] = {
        {"zip/traversal.zip", "Parse error: '../escape.json' in the Alfred archive has a path outside the archive."},
        {"zip/absolute.zip", "Parse error: '/etc/escape.json' in the Alfred archive has a path outside the archive."},
        {"zip/bomb.zip", "Parse error: 'zeros.bin' in the Alfred archive is compressed too far to unpack safely."},
        {"zip/size-mismatch.zip",
            "Parse error: The Alfred archive is corrupt or truncated ('one.txt' does not match its declared size)."},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.fixture);
        EXPECT_EQ(zipFailure(importFixtureBytes(QString::fromLatin1(each.fixture))), QString::fromUtf8(each.message));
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
            for (const auto &entry : SimpleZipReader::entries(whole.left(length)))
                EXPECT_FALSE(entry.fileName.isEmpty());
        } catch (const ImportError &error) {
            EXPECT_EQ(error.kind, ImportError::Kind::ParseError);
        }
    }
}
