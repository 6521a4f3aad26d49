#include "storage/SnippetVersionStore.h"

#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TimersDue.h"

#include <gtest/gtest.h>

#include <memory>

using SnippetFixtures::fixedTime;
using SnippetFixtures::snippet;

namespace {

class SnippetVersionStoreTest : public ::testing::Test
{
protected:
    static constexpr std::chrono::milliseconds saveDelay {20};

    void createStore()
    {
        store = std::make_unique<SnippetVersionStore>(
            files, SnippetVersionStoreOptions {saveDelay, [this] { return now; }});
    }
    void waitForLoad()
    {
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading(); }));
    }
    // Waits until `count` saves happened, then until the saves asked for by
    // then have been written, so that an extra save would be seen too.
    qsizetype settledSaves(qsizetype count)
    {
        waitUntil([&] { return files.versionSaves().size() >= count; }, std::chrono::milliseconds(2000));
        waitPastTimersDue(saveDelay);
        store->waitForFileWork();
        return files.versionSaves().size();
    }
    SnippetVersion versionAt(const Snippet &s, int minute)
    {
        return SnippetVersion::make(s, std::nullopt, fixedTime(minute));
    }

    QDateTime now = fixedTime(600);
    FakeSnippetStoreFiles files;
    std::unique_ptr<SnippetVersionStore> store;
    Snippet tracked = snippet(QStringLiteral(";v"));
};

TEST_F(SnippetVersionStoreTest, KeepsAtMostFiftyVersionsOnceANewOneArrives)
{
    QList<SnippetVersion> fromFile;
    for (int minute = 0; minute < 60; ++minute)
        fromFile.append(versionAt(tracked, minute));
    files.versionsFile = {fromFile};
    createStore();
    waitForLoad();
    ASSERT_EQ(store->versions(tracked.id).size(), 60);
    EXPECT_EQ(store->versions(tracked.id).first().savedAt, fixedTime(59)); // newest first

    tracked.content = QStringLiteral("newest");
    store->saveVersion(tracked, QStringLiteral("edit"));
    const QList<SnippetVersion> kept = store->versions(tracked.id);
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.first().content, QStringLiteral("newest"));
    EXPECT_EQ(kept.first().changeDescription, QStringLiteral("edit"));
    EXPECT_EQ(kept.last().savedAt, fixedTime(11));
}

TEST_F(SnippetVersionStoreTest, ChangesBeforeTheLoadAreReplayedOntoTheFile)
{
    const Snippet dropped = snippet(QStringLiteral(";dropped"));
    files.versionsFile = {QList {versionAt(tracked, 1), versionAt(dropped, 1)}};
    files.holdLoads();
    createStore();
    store->saveVersion(tracked, std::nullopt);
    store->deleteAllVersions(dropped.id);
    ASSERT_EQ(store->versions(tracked.id).size(), 1);
    files.releaseLoads();
    waitForLoad();

    const QList<SnippetVersion> merged = store->versions(tracked.id);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged.first().savedAt, now);
    EXPECT_TRUE(store->versions(dropped.id).isEmpty());
    EXPECT_EQ(settledSaves(1), 1);
}

TEST_F(SnippetVersionStoreTest, NoFileAndNoChangesWritesNothing)
{
    createStore();
    waitForLoad();
    EXPECT_EQ(settledSaves(0), 0);
}

// The file layer has set the unreadable file aside: the versions made since
// the start are a new history, saved like any other.
TEST_F(SnippetVersionStoreTest, AnUnreadableFileIsLoggedAndANewHistorySaved)
{
    LogCapture log;
    const QString setAside = QStringLiteral("/data/versions-unreadable-1.json");
    files.versionsFile = {{}, SnippetStoreError::files(QStringLiteral("Missing savedAt."), setAside)};
    files.holdLoads();
    createStore();
    const Snippet early = SnippetFixtures::snippet(QStringLiteral(";early"));
    store->saveVersion(early, std::nullopt);
    files.releaseLoads();
    waitForLoad();
    EXPECT_EQ(log.messages(QStringLiteral("SnippetVersionStore")),
        QStringList {QStringLiteral("Failed to load snippet versions: Missing savedAt.")});
    EXPECT_EQ(store->unreadableFile(), (UnreadableFile {LibraryFile::Versions, setAside, {}}));
    ASSERT_EQ(settledSaves(1), 1);
    EXPECT_EQ(files.versionSaves().first().size(), 1);

    store->saveVersion(tracked, std::nullopt);
    EXPECT_EQ(store->flushNow(), std::nullopt);
    ASSERT_EQ(files.versionSaves().size(), 2);
    EXPECT_EQ(files.versionSaves().last().size(), 2);
}

TEST_F(SnippetVersionStoreTest, FlushingBeforeTheLoadEndsWritesNothing)
{
    files.holdLoads();
    createStore();
    store->saveVersion(tracked, std::nullopt);
    EXPECT_EQ(store->flushNow(), std::nullopt);
    EXPECT_TRUE(files.versionSaves().isEmpty());
    files.releaseLoads();
    waitForLoad();
}

TEST_F(SnippetVersionStoreTest, ABurstOfVersionsGivesOneWrite)
{
    createStore();
    waitForLoad();
    for (int i = 0; i < 10; ++i)
        store->saveVersion(tracked, std::nullopt);
    ASSERT_EQ(settledSaves(1), 1);
    EXPECT_EQ(files.versionSaves().first().size(), 10);
}

TEST_F(SnippetVersionStoreTest, ImageVersionsCarryTheSidecarBytes)
{
    createStore();
    waitForLoad();
    tracked.contentType = ContentType::Image;
    store->saveVersion(tracked, std::nullopt);
    EXPECT_FALSE(store->versions(tracked.id).first().imageData);
    files.putImage(tracked.id, "png");
    store->saveVersion(tracked, std::nullopt);
    EXPECT_EQ(store->versions(tracked.id).first().imageData, QByteArray("png"));
    EXPECT_EQ(store->versions(tracked.id).first().schemaVersion, 3);
}

} // namespace
