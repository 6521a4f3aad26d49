#include "SnippetStoreFixture.h"

using SnippetFixtures::snippet;

namespace {

class SnippetStoreOperationsTest : public SnippetStoreTestBase
{
protected:
    void SetUp() override
    {
        SnippetStoreTestBase::SetUp();
        createLoadedStore({snippet(QStringLiteral(";sig"), QStringLiteral("old content"))});
        original = store->snippets().first();
    }

    Snippet stored() const { return *store->snippet(original.id); }

    Snippet original;
};

TEST_F(SnippetStoreOperationsTest, UpdatingKeepsTheOldStateAsAVersionAndRefilesTheIndex)
{
    Snippet edited = original;
    edited.content = QStringLiteral("new content");
    store->updateSnippet(edited, true, false);
    ASSERT_EQ(versions->versions(original.id).size(), 1);
    EXPECT_EQ(versions->versions(original.id).first().content, QStringLiteral("old content"));
    EXPECT_EQ(stored().content, QStringLiteral("new content"));
    EXPECT_EQ(stored().modifiedAt, now);
    ASSERT_EQ(index.replaced.size(), 1);
    EXPECT_EQ(index.replaced.first().first->content, QStringLiteral("old content"));
    EXPECT_EQ(index.replaced.first().second->content, QStringLiteral("new content"));

    Snippet unknown = snippet(QStringLiteral(";nobody"));
    store->updateSnippet(unknown, true, false);
    EXPECT_TRUE(versions->versions(unknown.id).isEmpty());
    EXPECT_EQ(notifications, 1);
}

TEST_F(SnippetStoreOperationsTest, ImageBytesGoToTheSidecarFileAndLeaveWithTheImageType)
{
    Snippet image = original;
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("png bytes");
    store->updateSnippet(image, false, false);
    EXPECT_EQ(files.images().value(original.id), QByteArray("png bytes"));
    EXPECT_FALSE(stored().imageData);

    Snippet text = stored();
    text.contentType = ContentType::PlainText;
    store->updateSnippet(text, false, false);
    EXPECT_FALSE(files.images().contains(original.id));

    files.failImageWrites = true;
    Snippet failing = snippet(QStringLiteral(";img"));
    failing.contentType = ContentType::Image;
    failing.imageData = QByteArray("kept in the record");
    store->addSnippet(failing);
    EXPECT_EQ(store->snippet(failing.id)->imageData, QByteArray("kept in the record"));
}

TEST_F(SnippetStoreOperationsTest, APermanentDeletionFinishesRemovingTheImageBeforeTheStoreGoes)
{
    Snippet image = original;
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("png bytes");
    store->updateSnippet(image, false, false);
    // A slow disk, not a wait: a machine too busy to reach the reset first
    // lets the deletion end before it, which passes.
    files.imageDeletionTime = std::chrono::milliseconds(50);

    store->deleteSnippetsPermanently({stored()});
    store.reset();
    EXPECT_FALSE(files.images().contains(original.id));
}

TEST_F(SnippetStoreOperationsTest, RecordingUsesCountsWithoutTouchingModifiedAt)
{
    store->recordUsage(original);
    store->recordUsage(original);
    EXPECT_EQ(stored().useCount, 2);
    EXPECT_EQ(stored().lastUsedAt, now);
    EXPECT_EQ(stored().modifiedAt, original.modifiedAt);
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(index.replaced.isEmpty());
}

TEST_F(SnippetStoreOperationsTest, RecentlyDeletedRoundTripLeavesAndRejoinsTheIndex)
{
    store->moveToRecentlyDeleted(original.id);
    EXPECT_EQ(stored().deletedAt, now);
    EXPECT_EQ(stored().modifiedAt, now);
    ASSERT_EQ(index.replaced.size(), 1);
    EXPECT_FALSE(index.replaced.last().second);

    now = now.addSecs(60);
    store->restoreFromRecentlyDeleted(original.id);
    EXPECT_FALSE(stored().deletedAt);
    EXPECT_EQ(stored().modifiedAt, now);
    EXPECT_FALSE(index.replaced.last().first);
    EXPECT_EQ(index.replaced.last().second->id, original.id);
}

TEST_F(SnippetStoreOperationsTest, DeletingForGoodTakesVersionsAndImageAlong)
{
    store->updateSnippet(original, true, false);
    files.putImage(original.id, "bytes");
    store->deleteSnippetPermanently(original.id);
    EXPECT_TRUE(store->snippets().isEmpty());
    EXPECT_TRUE(versions->versions(original.id).isEmpty());
    EXPECT_FALSE(files.images().contains(original.id));
}

TEST_F(SnippetStoreOperationsTest, AddingAStoredIdReplacesItInsteadOfCopyingIt)
{
    Snippet again = original;
    again.content = QStringLiteral("sent twice");
    store->addSnippet(again);
    ASSERT_EQ(store->snippets().size(), 1);
    EXPECT_EQ(stored().content, QStringLiteral("sent twice"));
    ASSERT_EQ(index.replaced.size(), 1);
    EXPECT_TRUE(index.replaced.first().first);
}

TEST_F(SnippetStoreOperationsTest, DuplicatingMakesAFreshLiveCopy)
{
    Snippet source = original;
    source.label.clear();
    source.hotkey = SnippetHotkey {17, 1 << 20};
    source.codeLanguage = QStringLiteral("python");
    source.useCount = 4;
    source.lastUsedAt = now;
    source.deletedAt = now;
    files.putImage(source.id, "image bytes");
    const std::optional<Snippet> copy = store->duplicateSnippet(source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, source.id);
    EXPECT_EQ(copy->label, QStringLiteral(" Copy"));
    EXPECT_EQ(copy->abbreviation, source.abbreviation);
    EXPECT_FALSE(copy->hotkey);
    EXPECT_EQ(copy->codeLanguage, QStringLiteral("python"));
    EXPECT_EQ(copy->useCount, 0);
    EXPECT_FALSE(copy->lastUsedAt);
    EXPECT_FALSE(copy->deletedAt);
    EXPECT_EQ(copy->createdAt, now);
    EXPECT_EQ(copy->imageData, QByteArray("image bytes"));
    EXPECT_EQ(files.images().value(copy->id), QByteArray("image bytes"));
    EXPECT_EQ(store->snippets().size(), 2);
}

TEST_F(SnippetStoreOperationsTest, DuplicatingAnImageSnippetWithoutItsImageIsRefused)
{
    Snippet image = original;
    image.contentType = ContentType::Image;
    image.label = QStringLiteral("Logo");
    EXPECT_FALSE(store->duplicateSnippet(image));
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->lastError()->code, -1);
    EXPECT_EQ(
        store->lastError()->description, QStringLiteral("Couldn't load the image for Logo. Duplicate not created."));
    EXPECT_EQ(store->snippets().size(), 1);
}

TEST_F(SnippetStoreOperationsTest, RestoringAVersionSavesTheCurrentStateFirst)
{
    SnippetVersion version = SnippetVersion::make(original, std::nullopt);
    version.content = QStringLiteral("from the version");
    store->restoreVersion(original.id, version);
    EXPECT_EQ(stored().content, QStringLiteral("from the version"));
    ASSERT_EQ(versions->versions(original.id).size(), 1);
    EXPECT_EQ(versions->versions(original.id).first().changeDescription, QStringLiteral("Before restore"));
    EXPECT_EQ(versions->versions(original.id).first().content, QStringLiteral("old content"));

    // A version of another snippet is not applied.
    const Snippet other = snippet(QStringLiteral(";other"), QStringLiteral("foreign"));
    store->restoreVersion(original.id, SnippetVersion::make(other, std::nullopt));
    EXPECT_EQ(stored().content, QStringLiteral("from the version"));
    EXPECT_EQ(versions->versions(original.id).size(), 1);
}

TEST_F(SnippetStoreOperationsTest, OnlyVersionsWithImageBytesDecideTheImageFile)
{
    files.putImage(original.id, "current");
    SnippetVersion older = SnippetVersion::make(original, std::nullopt);
    older.schemaVersion = 2;
    store->restoreVersion(original.id, older);
    EXPECT_EQ(files.images().value(original.id), QByteArray("current"));

    Snippet image = original;
    image.contentType = ContentType::Image;
    image.imageData = QByteArray("from version");
    store->restoreVersion(original.id, SnippetVersion::make(image, std::nullopt));
    EXPECT_EQ(files.images().value(original.id), QByteArray("from version"));
    EXPECT_FALSE(stored().imageData);

    store->restoreVersion(original.id, SnippetVersion::make(original, std::nullopt));
    EXPECT_FALSE(files.images().contains(original.id));
}

} // namespace
