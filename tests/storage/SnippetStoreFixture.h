#pragma once

#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetStoreSyncHook.h"
#include "storage/SnippetVersionStore.h"

#include "base/NotificationBus.h"
#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"
#include "testsupport/TimersDue.h"

#include <QSet>

#include <functional>
#include <future>

#include <memory>

// Notes what the store asks of the lookup index.
class RecordingSnippetIndex final : public SnippetStoreIndex
{
public:
    void rebuildNow(const QList<Snippet> &snippets) override { rebuilt.append(snippets.size()); }
    void scheduleRebuild(const QList<Snippet> &snippets) override { scheduled.append(snippets.size()); }
    void replace(const Snippet *filed, const Snippet *stored) override
    {
        replaced.append({filed ? std::optional(*filed) : std::nullopt, stored ? std::optional(*stored) : std::nullopt});
    }
    QList<Snippet> caseInsensitiveMatches(const QString &) override { return {}; }

    QList<qsizetype> rebuilt;
    QList<qsizetype> scheduled;
    QList<std::pair<std::optional<Snippet>, std::optional<Snippet>>> replaced;
};

// Notes the outbox entries the store asks for: "change <id>" or "delete <id>".
class RecordingSyncHook final : public SnippetStoreSyncHook
{
public:
    bool isApplyingRemote(const QUuid &id) const override { return inFlight.contains(id); }
    void enqueueChange(const QUuid &id) override { entries << QStringLiteral("change ") + id.toString(); }
    void enqueueDeletion(const QUuid &id) override { entries << QStringLiteral("delete ") + id.toString(); }
    // A save waits here, before it takes the library's states, while saves
    // are held.
    std::function<void()> queuedChangesOnDisk() override
    {
        return [held = m_savesHeld] {
            if (held.valid())
                held.wait();
        };
    }
    void holdSaves() { m_savesHeld = m_releaseSaves.get_future().share(); }
    void releaseSaves() { m_releaseSaves.set_value(); }

    QSet<QUuid> inFlight;
    QStringList entries;

private:
    std::promise<void> m_releaseSaves;
    std::shared_future<void> m_savesHeld;
};

// A store over in-memory files with a 20 ms save delay, a 200 ms wait of a
// use for a change to be saved with, and a clock the test sets.
class SnippetStoreTestBase : public IsolatedDataTest
{
protected:
    static constexpr std::chrono::milliseconds saveDelay {20};

    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        // Most tests are about the user's own library, not the starter group.
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        NotificationBus::shared().subscribe(
            Notifications::snippetsDidChange, &m_context, [this](const QVariant &) { ++notifications; });
    }

    void TearDown() override
    {
        store.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    // Creates the stores; the library load starts at once.
    void createStore()
    {
        versions = std::make_unique<SnippetVersionStore>(files, SnippetVersionStoreOptions {saveDelay, clock()});
        store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = files,
            .index = index,
            .versions = *versions,
            .sync = &sync,
            .isSyncEnabled = [this] { return syncEnabled; },
            .prewarmRegexCache = [](const QList<Snippet> &) {},
            .defaults = nullptr,
            .clock = clock(),
            .saveDelay = saveDelay,
            .usageSaveDelay = usageSaveDelay,
            .batchSliceLength = batchSliceLength,
        });
    }

    void createLoadedStore(const QList<Snippet> &snippets = {}, const QList<SnippetGroup> &groups = {})
    {
        files.library = LoadedLibrary {snippets, groups, {}, false};
        createStore();
        waitForLoad();
        notifications = 0;
    }

    void waitForLoad()
    {
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading() && versions->isHydrated(); }));
    }

    // Waits until `count` library saves happened, then until the saves asked
    // for by then have been written, so that an extra save would be seen too.
    // The end of a load asks for one on the main thread.
    qsizetype settledLibrarySaves(qsizetype count)
    {
        waitUntil([&] { return files.librarySaves().size() >= count; }, std::chrono::milliseconds(2000));
        store->waitForFileWork();
        waitUntil([this] { return !store->isLoading(); });
        waitPastTimersDue(saveDelay);
        store->waitForFileWork();
        return files.librarySaves().size();
    }

    std::function<QDateTime()> clock()
    {
        return [this] { return now; };
    }

    QDateTime now = SnippetFixtures::fixedTime(600);
    // Set before createStore() for another wait.
    std::chrono::milliseconds usageSaveDelay {200};
    std::chrono::milliseconds batchSliceLength {10};
    FakeSnippetStoreFiles files;
    RecordingSnippetIndex index;
    RecordingSyncHook sync;
    bool syncEnabled = false;
    int notifications = 0;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;

private:
    QObject m_context;
};
