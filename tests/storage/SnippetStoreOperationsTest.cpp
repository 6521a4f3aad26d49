#include "SnippetStoreFixture.h"

#include <QThreadPool>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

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

// Look-ups by id go through a position index: after records leave from the
// middle, from several places or all at once, each id still finds its own.
TEST_F(SnippetStoreOperationsTest, EveryIdFindsItsOwnRecordAfterRecordsLeave)
{
    QList<Snippet> added;
    for (int number = 0; number < 6; ++number) {
        added.append(snippet(QStringLiteral(";n%1").arg(number)));
        store->addSnippet(added.last());
    }
    const auto expectEveryIdFound = [&] {
        for (const Snippet &each : std::as_const(store->snippets()))
            EXPECT_EQ(store->snippet(each.id)->abbreviation, each.abbreviation);
    };
    store->deleteSnippetPermanently(added[1].id);
    EXPECT_FALSE(store->snippet(added[1].id));
    expectEveryIdFound();
    store->deleteSnippetsPermanently({added[0], added[3]});
    expectEveryIdFound();

    Snippet edited = added[5];
    edited.content = QStringLiteral("edited");
    store->updateSnippet(edited, false, false);
    EXPECT_EQ(store->snippet(added[5].id)->content, QStringLiteral("edited"));
    store->recordUsage(added[4]);
    EXPECT_EQ(store->snippet(added[4].id)->useCount, 1);
    EXPECT_EQ(store->snippet(added[2].id)->useCount, 0);

    store->replaceAllSnippets({added[2]}, {});
    EXPECT_FALSE(store->snippet(added[4].id));
    EXPECT_EQ(store->snippet(added[2].id)->abbreviation, QStringLiteral(";n2"));
}

// A batch is one change: new records appended, stored ids replaced in place,
// edits kept as versions and stamped, one notification and one background
// rebuild of the lookup tables.
TEST_F(SnippetStoreOperationsTest, ABatchAddsReplacesAndEditsAsOneChange)
{
    SnippetGroup group = SnippetFixtures::group(QStringLiteral("Team"));
    store->addGroup(group);
    const Snippet other = snippet(QStringLiteral(";other"), QStringLiteral("other content"));
    store->addSnippet(other);
    notifications = 0;
    index.scheduled.clear();

    SnippetGroup renamed = group;
    renamed.name = QStringLiteral("Renamed team");
    const SnippetGroup fresh = SnippetFixtures::group(QStringLiteral("Fresh"));
    Snippet added = snippet(QStringLiteral(";new"));
    added.groupId = fresh.id;
    Snippet replacement = original;
    replacement.content = QStringLiteral("as synced");
    replacement.modifiedAt = now.addDays(-1);
    Snippet edit = other;
    edit.content = QStringLiteral("edited");
    const Snippet unknown = snippet(QStringLiteral(";unknown"));

    store->applyBatch({{renamed, fresh}, {added, replacement}, {edit, unknown}});
    EXPECT_EQ(notifications, 1);
    ASSERT_EQ(index.scheduled.size(), 1);
    EXPECT_EQ(store->groups().size(), 2);
    EXPECT_EQ(store->group(group.id)->name, QStringLiteral("Renamed team"));
    ASSERT_EQ(store->snippets().size(), 3) << "the stored id is replaced, not copied";
    EXPECT_EQ(store->snippets().first().id, original.id);
    EXPECT_EQ(stored().content, QStringLiteral("as synced"));
    EXPECT_EQ(stored().modifiedAt, now.addDays(-1)) << "a record is taken as it is";
    EXPECT_TRUE(versions->versions(original.id).isEmpty());
    EXPECT_EQ(store->snippet(added.id)->groupId, fresh.id);
    EXPECT_FALSE(store->snippet(unknown.id)) << "an edit of an unknown id is dropped";
    EXPECT_EQ(store->snippet(other.id)->content, QStringLiteral("edited"));
    EXPECT_EQ(store->snippet(other.id)->modifiedAt, now) << "an edit is stamped";
    ASSERT_EQ(versions->versions(other.id).size(), 1);
    EXPECT_EQ(versions->versions(other.id).first().content, QStringLiteral("other content"));

    store->applyBatch({});
    EXPECT_EQ(notifications, 1) << "an empty batch changes nothing";
}

// Slices as short as can be: each stores one clock read's worth of snippets.
class SlicedBatchTest : public SnippetStoreOperationsTest
{
protected:
    void SetUp() override
    {
        SnippetStoreOperationsTest::SetUp();
        store.reset();
        versions.reset();
        batchSliceLength = std::chrono::milliseconds(0);
        createLoadedStore({original});
        index.scheduled.clear();
        savesBefore = settledLibrarySaves(0);
    }

    // A new group with `count` snippets in it, and an edit of the stored one.
    SnippetBatch largeBatch(int count)
    {
        const SnippetGroup group = SnippetFixtures::group(QStringLiteral("Imported"));
        SnippetBatch batch {{group}, {}, {}};
        for (int number = 0; number < count; ++number) {
            Snippet added = snippet(QStringLiteral(";i%1").arg(number), QStringLiteral("imported %1").arg(number));
            added.groupId = group.id;
            batch.snippets.append(added);
        }
        Snippet edit = original;
        edit.content = QStringLiteral("replaced");
        batch.edits.append(edit);
        return batch;
    }

    qsizetype savesBefore = 0;
};

// A batch too large for one turn goes in between turns: readers see every
// record whole and findable, the group before its snippets, and nothing is
// written until the last is in; then it is one change, like applyBatch.
TEST_F(SlicedBatchTest, GoesInBetweenTurnsWithEveryRecordWholeAndIsOneChange)
{
    const SnippetBatch batch = largeBatch(2'000);
    bool applied = false;
    store->applyBatchInSlices(batch, [&] { applied = true; });
    ASSERT_FALSE(applied) << "the first slice returns to the event loop";
    ASSERT_TRUE(store->group(batch.groups.first().id)) << "the group goes in with the first slice";
    EXPECT_EQ(notifications, 0);
    const QFuture<void> askedMeanwhile = store->saveNow();

    // The first slice went in before the call returned; under load the
    // others may all go in within one wait of the loop below.
    const qsizetype afterFirstSlice = store->snippets().size();
    bool sawPart = afterFirstSlice > 1 && afterFirstSlice < 1 + batch.snippets.size();
    qsizetype seen = 1;
    bool whole = true;
    bool savedDuringSlices = false;
    ASSERT_TRUE(waitUntil([&] {
        const QList<Snippet> &snippets = store->snippets();
        sawPart = sawPart || (snippets.size() > seen && snippets.size() < 1 + batch.snippets.size());
        for (qsizetype position = seen; position < snippets.size(); ++position) {
            const std::optional<Snippet> found = store->snippet(snippets[position].id);
            whole = whole && found && *found == batch.snippets[position - 1]
                && found->content == batch.snippets[position - 1].content;
        }
        seen = snippets.size();
        // The batch's own save may start and end in the turn that applies
        // its last slice; before that, none may.
        savedDuringSlices = savedDuringSlices || (!applied && files.librarySaves().size() != savesBefore);
        return applied;
    }));
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(whole);
    EXPECT_FALSE(savedDuringSlices) << "no save shares the list while slices change it";
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(index.scheduled, QList<qsizetype> {2'001});
    EXPECT_EQ(stored().content, QStringLiteral("replaced"));
    ASSERT_EQ(versions->versions(original.id).size(), 1);

    ASSERT_TRUE(waitUntil([&] { return askedMeanwhile.isFinished(); }));
    ASSERT_EQ(files.librarySaves().size(), savesBefore + 1) << "the save asked for is the batch's";
    const QList<Snippet> written = files.librarySaves().last().snippets;
    ASSERT_EQ(written.size(), 2'001);
    for (qsizetype position = 1; position < written.size(); ++position)
        ASSERT_EQ(written[position].content, batch.snippets[position - 1].content);
}

// A batch of several blocks, each freed once its records are in, still
// stores every record once and in order.
TEST_F(SlicedBatchTest, StoresEveryRecordOfABatchOfSeveralBlocksOnceInOrder)
{
    const SnippetBatch batch = largeBatch(int(2 * BlockList<Snippet>::blockLength + 5));
    bool applied = false;
    store->applyBatchInSlices(batch, [&] { applied = true; });
    ASSERT_TRUE(waitUntil([&] { return applied; }, std::chrono::minutes(2)));
    const QList<Snippet> &snippets = store->snippets();
    ASSERT_EQ(snippets.size(), 1 + batch.snippets.size());
    qsizetype position = 1;
    for (const Snippet &added : batch.snippets) {
        ASSERT_EQ(snippets[position].id, added.id) << position;
        ASSERT_EQ(snippets[position].content, added.content) << position;
        ++position;
    }
    EXPECT_EQ(notifications, 1);
}

// The library's list moves at most once while a batch goes in, in its first
// slice, to room for the rest of the batch: doubled as it fills, it would
// move every record again and again, each time within one turn; a batch
// that adds nothing leaves it where it is. Whether or not a reader (a save
// under way) shares the list, every record goes in once and in order, a
// stored id is replaced in place, and the reader's list stays as it was.
TEST_F(SlicedBatchTest, MovesTheLibraryOnlyToMakeRoomAndKeepsEveryRecordOnceInOrder)
{
    struct Case
    {
        const char *name;
        bool shared;
        int added;
    };
    for (const Case &each : {Case {"the store alone holds the list", false, 2'000},
             Case {"a reader shares the list", true, 2'000}, Case {"the batch only replaces", false, 0}}) {
        SCOPED_TRACE(each.name);
        store.reset();
        versions.reset();
        createLoadedStore({original});
        files.library = {};
        SnippetBatch batch = largeBatch(each.added);
        batch.edits.clear();
        Snippet replacement = original;
        replacement.content = QStringLiteral("as imported");
        batch.snippets.append(replacement);
        const std::optional<QList<Snippet>> reader
            = each.shared ? std::optional(store->snippets()) : std::optional<QList<Snippet>>();
        ASSERT_EQ(store->snippets().isDetached(), !each.shared);

        const Snippet *const before = store->snippets().constData();
        bool applied = false;
        store->applyBatchInSlices(batch, [&] { applied = true; });
        const Snippet *const afterFirstSlice = store->snippets().constData();
        if (each.added == 0)
            EXPECT_EQ(afterFirstSlice, before) << "the list moved for a batch that adds nothing";
        bool movedLater = false;
        ASSERT_TRUE(waitUntil([&] {
            movedLater = movedLater || store->snippets().constData() != afterFirstSlice;
            return applied;
        }));
        EXPECT_FALSE(movedLater) << "the list moved after the first slice";

        const QList<Snippet> &snippets = store->snippets();
        ASSERT_EQ(snippets.size(), batch.snippets.size());
        EXPECT_EQ(snippets.first().content, QStringLiteral("as imported"));
        for (qsizetype position = 1; position < snippets.size(); ++position)
            ASSERT_EQ(snippets[position].id, batch.snippets[position - 1].id) << position;
        if (reader) {
            ASSERT_EQ(reader->size(), 1);
            EXPECT_EQ(reader->first().content, original.content);
        }
    }
}

// How many of the whole pages inside [begin, end) the process holds.
qsizetype residentPages(const void *begin, const void *end)
{
    const auto pageBytes = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = (quintptr(begin) + pageBytes - 1) / pageBytes * pageBytes;
    const quintptr last = quintptr(end) / pageBytes * pageBytes;
    if (last <= first)
        return 0;
    std::vector<unsigned char> held((last - first) / pageBytes);
    if (mincore(reinterpret_cast<void *>(first), last - first, held.data()) != 0)
        return -1;
    return std::count_if(held.cbegin(), held.cend(), [](unsigned char page) { return page & 1; });
}

// While a block goes in, the pages of the library's room that the block
// after it will fill are faulted in elsewhere, so that no slice waits in a
// fault for a freed block being unmapped meanwhile; only that block's, so
// that the memory held stays that of the blocks freed.
TEST_F(SlicedBatchTest, FaultsInTheRoomForTheNextBlockElsewhere)
{
    const qsizetype blockLength = BlockList<Snippet>::blockLength;
    const SnippetBatch batch = largeBatch(int(4 * blockLength));
    bool applied = false;
    store->applyBatchInSlices(batch, [&] { applied = true; });
    // Into the second block, the first freed.
    ASSERT_TRUE(waitUntil([&] { return store->snippets().size() > 1 + blockLength + 64; }, std::chrono::minutes(2)));
    ASSERT_FALSE(applied);
    ASSERT_TRUE(
        QThreadPool::globalInstance()->waitForDone(int(std::chrono::milliseconds(std::chrono::minutes(1)).count())));

    const Snippet *const third = store->snippets().constData() + 1 + 2 * blockLength;
    const qsizetype pageBytes = sysconf(_SC_PAGESIZE);
    const qsizetype blockPages = blockLength * qsizetype(sizeof(Snippet)) / pageBytes;
    EXPECT_GE(residentPages(third, third + blockLength), blockPages - 1) << "the third block's room";
    // Under half of it: where faults take huge pages, those of the third
    // block's room may reach into the fourth's.
    EXPECT_LT(residentPages(third + blockLength, third + 2 * blockLength), blockPages / 2) << "the fourth block's room";
    ASSERT_TRUE(waitUntil([&] { return applied; }, std::chrono::minutes(2)));
    EXPECT_EQ(store->snippets().size(), 1 + batch.snippets.size());
}

// A load that ends between slices keeps what went in before it.
TEST_F(SlicedBatchTest, ALoadEndingMeanwhileKeepsEveryRecord)
{
    store.reset();
    versions.reset();
    files.holdLoads();
    createStore();
    SnippetBatch batch = largeBatch(5'000);
    batch.edits.clear(); // an edit would find its snippet only if the load came first
    bool applied = false;
    store->applyBatchInSlices(batch, [&] { applied = true; });
    ASSERT_FALSE(applied);
    files.releaseLoads();
    ASSERT_TRUE(waitUntil([&] { return applied && store->isHydrated(); }));
    waitForLoad();
    EXPECT_EQ(store->snippets().size(), 5'001);
    EXPECT_TRUE(store->snippet(original.id));
    for (const Snippet &added : std::as_const(batch.snippets))
        ASSERT_TRUE(store->snippet(added.id)) << added.abbreviation.toStdString();
}

// The end of the run writes a batch under way whole; a restored library
// replaces one, and the caller hears that it has ended.
TEST_F(SlicedBatchTest, ShutdownFinishesABatchAndARestoreDropsOne)
{
    bool applied = false;
    store->applyBatchInSlices(largeBatch(1'000), [&] { applied = true; });
    ASSERT_FALSE(applied);
    ASSERT_EQ(store->flushNow(), std::nullopt);
    EXPECT_TRUE(applied);
    EXPECT_EQ(files.librarySaves().last().snippets.size(), 1'001);

    applied = false;
    store->applyBatchInSlices(largeBatch(1'000), [&] { applied = true; });
    ASSERT_FALSE(applied);
    const Snippet restored = snippet(QStringLiteral(";restored"));
    store->replaceAllSnippets({restored}, {});
    EXPECT_TRUE(applied);
    waitPastTimersDue(saveDelay);
    ASSERT_EQ(store->snippets().size(), 1);
    EXPECT_EQ(store->snippets().first().id, restored.id);
}
