#include "sync/SyncImageStaging.h"
#include "sync/SyncRecordMapping.h"

#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class SyncImageStagingTest : public ::testing::Test
{
protected:
    SyncImageStaging staging {[this](const QUuid &id) -> std::optional<QByteArray> {
        if (!sidecars.contains(id))
            return std::nullopt;
        return sidecars.value(id);
    }};
    QHash<QUuid, QByteArray> sidecars;

    static Snippet imageSnippet()
    {
        Snippet snippet = SnippetFixtures::snippet(QStringLiteral(";img"));
        snippet.contentType = ContentType::Image;
        return snippet;
    }
};

TEST_F(SyncImageStagingTest, StagesTheImageBytesInAPrivateFileNamedByTheSnippet)
{
    Snippet snippet = imageSnippet();
    sidecars.insert(snippet.id, "from the image file");
    const auto staged = runTask(staging.stage(snippet));
    const QString path = *std::get<std::optional<QString>>(staged);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}-[0-9A-F-]{36}\\.png$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(snippet.id.toString(QUuid::WithoutBraces).toUpper()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("from the image file"));
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & QFile::ReadOther, 0);

    QCoro::waitFor(SyncImageStaging::discard(path));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SyncImageStagingTest, StagesNothingWithoutAnImageAndFailsWhenNamedBytesAreMissing)
{
    EXPECT_FALSE(
        std::get<std::optional<QString>>(runTask(staging.stage(SnippetFixtures::snippet(QStringLiteral(";t"))))));
    Snippet image = imageSnippet();
    EXPECT_FALSE(std::get<std::optional<QString>>(runTask(staging.stage(image))));
    image.imageFileName = QStringLiteral("gone.png");
    const auto missing = runTask(staging.stage(image));
    EXPECT_EQ(std::get<SyncError>(missing).description,
        QStringLiteral("Image bytes are missing for snippet %1; its upload to the sync server was deferred.")
            .arg(image.id.toString(QUuid::WithoutBraces).toUpper()));
}

TEST_F(SyncImageStagingTest, DownloadsAssetBytesAndToleratesRecordsWithoutOne)
{
    CloudRecord record {SyncRecordMapping::snippetRecordType, QStringLiteral("R"), {}, {}, {}};
    EXPECT_FALSE(std::get<std::optional<QByteArray>>(runTask(SyncImageStaging::download(record))));
    record.fields.insert(SyncRecordMapping::imageAssetField, QStringLiteral("not an asset"));
    EXPECT_FALSE(std::get<std::optional<QByteArray>>(runTask(SyncImageStaging::download(record))));
    record.fields.insert(SyncRecordMapping::imageAssetField, CloudAsset::downloaded("png"));
    EXPECT_EQ(std::get<std::optional<QByteArray>>(runTask(SyncImageStaging::download(record))), QByteArray("png"));
    record.fields.insert(SyncRecordMapping::imageAssetField, CloudAsset {QStringLiteral("/nonexistent/x"), nullptr});
    EXPECT_TRUE(
        std::get<SyncError>(runTask(SyncImageStaging::download(record)))
            .description.startsWith(QStringLiteral("Could not read the image bytes from the sync server for R: ")));
}

} // namespace
