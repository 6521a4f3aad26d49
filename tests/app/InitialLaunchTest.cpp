#include "app/InitialLaunch.h"

#include "base/UserDefaults.h"
#include "expansion/SnippetCache.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/QtPrinters.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <QThreadPool>

namespace {

TEST(InitialLaunchPlanTest, OnlyTheFirstLaunchSeedsAndEveryLaunchStartsExpansion)
{
    const InitialLaunchPlan first = InitialLaunchPlan::compute(false, false);
    EXPECT_TRUE(first.shouldRecordLaunch && first.shouldShowOnboarding && first.shouldSeedStarterSnippets
        && first.shouldStartExpansion);
    const InitialLaunchPlan later = InitialLaunchPlan::compute(true, false);
    EXPECT_FALSE(later.shouldRecordLaunch || later.shouldShowOnboarding || later.shouldSeedStarterSnippets);
    EXPECT_TRUE(later.shouldStartExpansion);
    EXPECT_FALSE(InitialLaunchPlan::compute(true, true).shouldStartExpansion);
}

class SeedStarterSnippetsTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        store.reset();
        versions.reset();
        m_queue.waitForDone();
        IsolatedDataTest::TearDown();
    }

    // The library loads in the background; seeding waits for it.
    QStringList seededOver(const QList<Snippet> &library, bool starterGroupExisted)
    {
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), starterGroupExisted);
        m_queue.setMaxThreadCount(1);
        files.library = LoadedLibrary {library, {}, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = *cache, .versions = *versions});
        runTask(InitialLaunch::seedStarterSnippets(*store));
        QStringList seeded;
        for (const Snippet &snippet : store->activeSnippets()) {
            if (!snippet.groupId)
                seeded << snippet.abbreviation + u'=' + snippet.content;
        }
        return seeded;
    }

    QThreadPool m_queue;
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
    FakeSnippetStoreFiles files;
    std::unique_ptr<SnippetVersionStore> versions;
    std::unique_ptr<SnippetStore> store;
};

TEST_F(SeedStarterSnippetsTest, AnEmptyLibraryGetsBothStartersBesideTheDateAndTimeGroupOfThisRun)
{
    EXPECT_EQ(seededOver({}, false),
        QStringList({";sig=Best regards,\n{{input:Your Name:Name}}", ";email={{input:Email:name@example.com}}"}));
}

TEST_F(SeedStarterSnippetsTest, ALibraryOfTheUsersOwnGetsNothing)
{
    EXPECT_EQ(seededOver({SnippetFixtures::snippet(QStringLiteral(";x"))}, true), QStringList({";x=content"}));
}

} // namespace
