#include "storage/SnippetImageStore.h"

#include "FaultyFileOperations.h"
#include "StorageFixtures.h"

#include "testsupport/IsolatedDataTest.h"

#include <QDir>
#include <QFileInfo>

namespace {

class SnippetImageStoreTest : public IsolatedDataTest
{
protected:
    FaultyFileOperations files;
    SnippetImageStore images {files};

    QString imagesFolder() const { return dataPath(QStringLiteral("snippet-images")); }
};

TEST_F(SnippetImageStoreTest, NamesFilesByUpperCaseIdInTheImageFolder)
{
    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(
        SnippetImageStore::filePath(id), imagesFolder() + QStringLiteral("/0F8FAD5B-D9CB-469F-A165-70867728950E.bin"));
    EXPECT_TRUE(QFileInfo(imagesFolder()).isDir());
}

TEST_F(SnippetImageStoreTest, ListsOnlyVisibleUuidNamedBinFiles)
{
    const QUuid stored = QUuid::createUuid();
    const QString uuidText = JsonText::uuidText(QUuid::createUuid());
    for (const QString &name : {QStringLiteral("picture.bin"), QStringLiteral(".") + uuidText + QStringLiteral(".bin"),
             uuidText + QStringLiteral(".png"), JsonText::uuidText(stored) + QStringLiteral(".bin")})
        writeFile(imagesFolder() + u'/' + name, "bytes");

    EXPECT_EQ(images.storedImageIds(), QSet<QUuid> {stored});
}

TEST_F(SnippetImageStoreTest, AMissingFolderListsAsEmpty)
{
    EXPECT_TRUE(images.storedImageIds().isEmpty());
}

TEST_F(SnippetImageStoreTest, WritesTheBytesAndClearsThemFromTheRecord)
{
    Snippet snippet = makeImageSnippet(QStringLiteral(";img"), QByteArray("\x89PNG\r\n", 6));

    const auto written = images.writeImage(snippet);

    ASSERT_TRUE(std::holds_alternative<bool>(written));
    EXPECT_TRUE(std::get<bool>(written));
    EXPECT_FALSE(snippet.imageData);
    EXPECT_EQ(readFile(SnippetImageStore::filePath(snippet.id)), QByteArray("\x89PNG\r\n", 6));
    EXPECT_EQ(images.storedImageIds(), QSet<QUuid> {snippet.id});

    images.deleteImage(snippet.id);
    images.deleteImage(snippet.id);
    EXPECT_TRUE(images.storedImageIds().isEmpty());
}

TEST_F(SnippetImageStoreTest, ASnippetWithoutBytesWritesNothing)
{
    Snippet snippet = makeSnippet(QStringLiteral(";txt"));
    const auto written = images.writeImage(snippet);
    ASSERT_TRUE(std::holds_alternative<bool>(written));
    EXPECT_FALSE(std::get<bool>(written));
    EXPECT_EQ(files.callCount(FaultyFileOperations::Step::Write), 0);
}

TEST_F(SnippetImageStoreTest, AFailedWriteKeepsTheBytesInTheRecord)
{
    Snippet snippet = makeImageSnippet(QStringLiteral(";img"), "bytes");
    files.failCall(FaultyFileOperations::Step::Write, 1);

    const auto written = images.writeImage(snippet);

    ASSERT_TRUE(std::holds_alternative<StorageError>(written));
    EXPECT_EQ(snippet.imageData, QByteArray("bytes"));
}

TEST_F(SnippetImageStoreTest, AFolderRemovedLaterInTheRunIsNotRecreated)
{
    Snippet first = makeImageSnippet(QStringLiteral(";a"), "a");
    ASSERT_TRUE(std::holds_alternative<bool>(images.writeImage(first)));
    ASSERT_TRUE(QDir(imagesFolder()).removeRecursively());

    Snippet second = makeImageSnippet(QStringLiteral(";b"), "b");
    EXPECT_TRUE(std::holds_alternative<StorageError>(images.writeImage(second)));
    EXPECT_FALSE(QFileInfo::exists(imagesFolder()));
}

} // namespace
