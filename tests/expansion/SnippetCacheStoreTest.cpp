// The snippet store keeping the real lookup cache current.

#include "testsupport/QtPrinters.h"
#include "expansion/SnippetCache.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"

#include "base/UserDefaults.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/SnippetFixtures.h"

#include <QThreadPool>

#include <future>
#include <memory>

using SnippetFixtures::snippet;

namespace {

class SnippetCacheStoreTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_queue.setMaxThreadCount(1);
        Snippet signature = snippet(QStringLiteral(";sig"));
        signature.label = QStringLiteral("Signature");
        files.library = LoadedLibrary {{signature}, QList<SnippetGroup> {}, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = *cache, .versions = *versions});
        ASSERT_TRUE(waitUntil([this] { return store->isHydrated() && !store->isLoading(); }));
    }
    void TearDown() override
    {
        m_queue.waitForDone();
        store.reset();
        versions.reset();
        IsolatedDataTest::TearDown();
    }

    QThreadPool m_queue;
    FakeSnippetStoreFiles files;
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
};

TEST_F(SnippetCacheStoreTest, LoadedSnippetsExpandAndDeletedOnesStop)
{
    const Snippet loaded = store->snippets().first();
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";sig")).size(), 1);
    store->moveToRecentlyDeleted(loaded.id);
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sig")).isEmpty());
    store->restoreFromRecentlyDeleted(loaded.id);
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";sig")).size(), 1);

    Snippet renamed = *store->snippet(loaded.id);
    renamed.abbreviation = QStringLiteral(";sign");
    store->updateSnippet(renamed, false, false);
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sig")).isEmpty());
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";sign")).size(), 1);
}

TEST_F(SnippetCacheStoreTest, EditsDuringAGroupDeletionRebuildReachTheCache)
{
    SnippetGroup group = SnippetFixtures::group(QStringLiteral("G"));
    store->addGroup(group);
    std::promise<void> release;
    m_queue.start([gate = release.get_future().share()] { gate.wait(); });
    store->deleteGroup(group.id, false); // schedules a rebuild that waits behind the gate
    const Snippet added = snippet(QStringLiteral(";new"));
    store->addSnippet(added);
    store->deleteSnippetPermanently(store->snippets().first().id);
    release.set_value();
    m_queue.waitForDone();
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";new")).size(), 1);
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sig")).isEmpty());
}

TEST_F(SnippetCacheStoreTest, LookupsGiveTheRecordAsTheStoreHoldsItNow)
{
    Snippet signature = store->snippets().first();
    signature.content = QStringLiteral("Edited");
    store->updateSnippet(signature, false, false);
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";sig")).value(0).content, QStringLiteral("Edited"));

    // A batch puts its records in at once and has the cache rebuilt later:
    // meanwhile the old key finds nothing rather than the record's old state.
    std::promise<void> release;
    m_queue.start([gate = release.get_future().share()] { gate.wait(); });
    Snippet renamed = signature;
    renamed.abbreviation = QStringLiteral(";sign");
    renamed.content = QStringLiteral("Renamed");
    store->applyBatch({{}, {renamed}, {}});
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sig")).isEmpty());
    EXPECT_TRUE(cache->caseInsensitiveMatches(QStringLiteral(";SIG")).isEmpty());
    release.set_value();
    m_queue.waitForDone();
    EXPECT_EQ(cache->exactMatches(QStringLiteral(";sign")).value(0).content, QStringLiteral("Renamed"));

    // A store that has gone leaves nothing behind to read.
    store.reset();
    EXPECT_TRUE(cache->exactMatches(QStringLiteral(";sign")).isEmpty());
}

struct ConflictCase
{
    const char *name;
    const char *typed;
    bool excludeSelf;
    std::optional<QString> message;
};

TEST_F(SnippetCacheStoreTest, ConflictChecksReadTheCacheAndWordTheWarning)
{
    const QUuid signatureId = store->snippets().first().id;
    Snippet upper = snippet(QStringLiteral(";SIG"));
    upper.label = QStringLiteral("Shouting");
    store->addSnippet(upper);
    Snippet disabled = snippet(QStringLiteral(";off"));
    disabled.isEnabled = false;
    store->addSnippet(disabled);
    Snippet regex = snippet(QStringLiteral(";re"));
    regex.matchType = AbbreviationMatchType::Regex;
    store->addSnippet(regex);

    const ConflictCase cases[] = {
        {"exact and case variant", ";sig", false,
            QStringLiteral("This abbreviation is already used by: Signature, Shouting")},
        {"case variant only", ";sig", true, QStringLiteral("Similar abbreviation exists: Shouting (;SIG)")},
        {"surrounding space", " ;sig", false, std::nullopt},
        {"disabled", ";off", false, std::nullopt},
        {"regular expression", ";re", false, std::nullopt},
    };
    for (const ConflictCase &c : cases) {
        const std::optional<QUuid> excluding = c.excludeSelf ? std::optional(signatureId) : std::nullopt;
        EXPECT_EQ(store->checkAbbreviationConflict(QString::fromUtf8(c.typed), excluding).message(), c.message)
            << c.name;
    }
}

} // namespace
