#include "SnippetStoreFixture.h"

#include "testsupport/LogCapture.h"
#include "testsupport/QtPrinters.h"

#include <QCoreApplication>
#include <QFuture>

#include <thread>

using SnippetFixtures::abbreviations;
using SnippetFixtures::fixedTime;
using SnippetFixtures::snippet;

namespace {

class SnippetStoreLoadingTest : public SnippetStoreTestBase
{ };

TEST_F(SnippetStoreLoadingTest, ChangesBeforeTheLoadEndsAreMergedInMemoryFirst)
{
    Snippet loadedFirst = snippet(QStringLiteral(";b"));
    loadedFirst.createdAt = fixedTime(20);
    Snippet changedEarly = snippet(QStringLiteral(";c"));
    changedEarly.createdAt = fixedTime(30);
    Snippet staleTwin = loadedFirst; // the same id twice in the file: the later one counts
    staleTwin.content = QStringLiteral("later in file");
    SnippetGroup laterGroup = SnippetFixtures::group(QStringLiteral("Work"));
    laterGroup.sortOrder = 5;
    files.library = LoadedLibrary {{loadedFirst, changedEarly, staleTwin}, QList {laterGroup}, {}, false};
    files.holdLoads();
    createStore();

    Snippet added = snippet(QStringLiteral(";a"));
    added.createdAt = fixedTime(10);
    store->addSnippet(added);
    Snippet changed = changedEarly;
    changed.content = QStringLiteral("changed before the load");
    store->addSnippet(changed);
    SnippetGroup earlyGroup = SnippetFixtures::group(QStringLiteral("Early"));
    store->addGroup(earlyGroup);
    files.releaseLoads();
    waitForLoad();

    EXPECT_EQ(abbreviations(store->snippets()), (QStringList {";a", ";b", ";c"}));
    EXPECT_EQ(store->snippets().at(1).content, QStringLiteral("later in file"));
    EXPECT_EQ(store->snippets().at(2).content, QStringLiteral("changed before the load"));
    ASSERT_EQ(store->groups().size(), 2);
    EXPECT_EQ(store->groups().first().name, QStringLiteral("Early"));
    EXPECT_EQ(settledLibrarySaves(1), 1); // nothing was written before the load
    EXPECT_EQ(files.librarySaves().first().snippets.size(), 3);
}

TEST_F(SnippetStoreLoadingTest, AnUnchangedLoadKeepsTheFileAsItIsAndWritesNothing)
{
    const Snippet once = snippet(QStringLiteral(";x"));
    Snippet twice = once;
    twice.content = QStringLiteral("again");
    createLoadedStore({once, twice});
    EXPECT_EQ(store->snippets().size(), 2);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(index.rebuilt, QList<qsizetype> {2});
    EXPECT_EQ(settledLibrarySaves(0), 0);
}

TEST_F(SnippetStoreLoadingTest, UnreadableGroupsAreReportedAndTheSnippetsKept)
{
    const QString setAside = QStringLiteral("/data/groups-unreadable-1.json");
    files.library = LoadedLibrary {
        {snippet(QStringLiteral(";s"))}, std::nullopt, QStringLiteral("bad JSON"), false, std::nullopt, setAside};
    createStore();
    waitForLoad();
    ASSERT_TRUE(store->lastError());
    EXPECT_EQ(store->lastError()->domain, QStringLiteral("Verbatix.SnippetStore"));
    EXPECT_EQ(store->lastError()->code, 2);
    EXPECT_EQ(
        store->lastError()->description, QStringLiteral("Snippets loaded, but groups could not be read: bad JSON"));
    EXPECT_EQ(store->unreadableFiles(), (QList {UnreadableFile {LibraryFile::Groups, setAside, {}}}));
    EXPECT_FALSE(store->startedNewLibrary());
    EXPECT_EQ(store->snippets().size(), 1);

    EXPECT_TRUE(store->groups().isEmpty());
}

// The file layer has set the unreadable file aside: the store begins a new
// library with the groups that could be read and the changes made meanwhile,
// and saves it, but adds no starter group to it.
TEST_F(SnippetStoreLoadingTest, AFailedLoadStartsANewLibraryThatIsSavedWithoutTheStarterGroup)
{
    UserDefaults::shared().remove(QStringLiteral("dateTimeGroupCreated"));
    const QString setAside = QStringLiteral("/data/snippets-unreadable-1.json");
    const SnippetGroup kept = SnippetFixtures::group(QStringLiteral("Kept"));
    files.library = LoadedLibrary {.snippets = {},
        .groups = QList {kept},
        .groupsReadError = std::nullopt,
        .snippetsReadError = SnippetStoreError::libraryUnreadable(QStringLiteral("The file is damaged."), setAside)};
    files.holdLoads();
    createStore();
    // Read when the load ends: the new library's first save may clear it soon after.
    std::optional<SnippetStoreError> errorAtLoad;
    QObject::connect(store.get(), &SnippetStore::hydrationFinished, [&] { errorAtLoad = store->lastError(); });
    store->addSnippet(snippet(QStringLiteral(";early")));
    files.releaseLoads();
    waitForLoad();

    ASSERT_TRUE(errorAtLoad);
    EXPECT_TRUE(errorAtLoad->isLoadFailure());
    EXPECT_EQ(errorAtLoad->description, QStringLiteral("The file is damaged."));
    EXPECT_EQ(store->unreadableFiles(), (QList {UnreadableFile {LibraryFile::Snippets, setAside, {}}}));
    EXPECT_TRUE(store->startedNewLibrary());
    EXPECT_EQ(store->groups(), QList {kept});
    EXPECT_FALSE(UserDefaults::shared().boolValue(QStringLiteral("dateTimeGroupCreated")));
    ASSERT_EQ(settledLibrarySaves(1), 1);
    EXPECT_EQ(abbreviations(files.librarySaves().first().snippets), QStringList {";early"});

    store->addSnippet(snippet(QStringLiteral(";later")));
    EXPECT_EQ(store->flushNow(), std::nullopt);
    EXPECT_EQ(abbreviations(files.librarySaves().last().snippets), (QStringList {";early", ";later"}));
    EXPECT_EQ(files.librarySaves().last().groups, QList {kept});
}

TEST_F(SnippetStoreLoadingTest, AFailedLoadOvertakenByARestoreNeitherReportsNorBlocksSaves)
{
    files.library = LoadedLibrary {.snippets = {},
        .groups = std::nullopt,
        .groupsReadError = std::nullopt,
        .snippetsReadError = SnippetStoreError::libraryUnreadable(QStringLiteral("The file is damaged."))};
    files.holdLoads();
    createStore();
    store->replaceAllSnippets({snippet(QStringLiteral(";restored"))}, {});
    files.releaseLoads();
    waitForLoad();

    EXPECT_FALSE(store->lastError());
    EXPECT_TRUE(store->unreadableFiles().isEmpty());
    store->addSnippet(snippet(QStringLiteral(";later")));
    EXPECT_EQ(store->flushNow(), std::nullopt);
    ASSERT_EQ(files.librarySaves().size(), 1);
    EXPECT_EQ(abbreviations(files.librarySaves().first().snippets), (QStringList {";restored", ";later"}));
}

TEST_F(SnippetStoreLoadingTest, FlushingBeforeTheLoadEndsWritesNothingAndSavesAfterIt)
{
    files.holdLoads();
    createStore();
    store->saveNow();
    EXPECT_EQ(store->flushNow(), std::nullopt);
    EXPECT_TRUE(files.librarySaves().isEmpty());
    files.releaseLoads();
    waitForLoad();
    EXPECT_EQ(settledLibrarySaves(1), 1);
}

TEST_F(SnippetStoreLoadingTest, ABurstOfChangesGivesOneWrite)
{
    createLoadedStore({snippet(QStringLiteral(";a"))});
    const QUuid id = store->snippets().first().id;
    for (int use = 0; use < 3; ++use)
        store->recordUsage(store->snippets().first());
    ASSERT_EQ(settledLibrarySaves(1), 1);
    EXPECT_EQ(files.librarySaves().first().snippets.first().useCount, 3);
    EXPECT_EQ(store->snippet(id)->useCount, 3);
}

// An expansion does not rewrite the library: its use waits for the next
// change, or for the end of the run, to be written along.
TEST_F(SnippetStoreLoadingTest, AUseIsWrittenWithTheNextChangeOrAtTheFlush)
{
    usageSaveDelay = std::chrono::hours(1);
    for (const bool changeFollows : {true, false}) {
        SCOPED_TRACE(changeFollows ? "a change follows" : "the run ends");
        createLoadedStore({snippet(QStringLiteral(";a"))});
        const qsizetype savesAfterLoad = settledLibrarySaves(0);
        const Snippet used = store->snippets().first();
        store->recordUsage(used);
        store->recordUsage(used);
        waitPastTimersDue(saveDelay);
        store->waitForFileWork();
        EXPECT_EQ(files.librarySaves().size(), savesAfterLoad) << "a use alone waits";

        if (changeFollows) {
            Snippet changed = *store->snippet(used.id);
            changed.label = QStringLiteral("changed");
            store->updateSnippet(changed, false, false);
            ASSERT_EQ(settledLibrarySaves(savesAfterLoad + 1), savesAfterLoad + 1);
        } else {
            ASSERT_EQ(store->flushNow(), std::nullopt);
            ASSERT_EQ(files.librarySaves().size(), savesAfterLoad + 1);
        }
        EXPECT_EQ(files.librarySaves().last().snippets.first().useCount, 2);
        EXPECT_EQ(files.librarySaves().last().snippets.first().lastUsedAt, now);
        store.reset();
        versions.reset();
    }
}

TEST_F(SnippetStoreLoadingTest, WritesEachSnippetInItsLastValidState)
{
    createLoadedStore({snippet(QStringLiteral(";keep"))});
    Snippet blanked = store->snippets().first();
    blanked.abbreviation = QStringLiteral("   ");
    store->updateSnippet(blanked, false, false);
    Snippet neverValid = snippet(QString());
    store->addSnippet(neverValid);

    const QList<Snippet> written = store->persistableSnippets();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().abbreviation, QStringLiteral(";keep"));
    EXPECT_EQ(store->snippets().size(), 2);
    EXPECT_EQ(store->snippets().first().abbreviation, QStringLiteral("   "));
}

// Saves still under way while the snippet changes again and then loses its
// abbreviation: what is written for it is the state the last save took.
TEST_F(SnippetStoreLoadingTest, ASnippetClearedWhileSavesAreUnderWayKeepsTheStateTheLastSaveTook)
{
    createLoadedStore({snippet(QStringLiteral(";keep"))});
    const QUuid id = store->snippets().first().id;
    const auto edit = [&](const QString &abbreviation, const QString &label) {
        Snippet changed = *store->snippet(id);
        changed.abbreviation = abbreviation;
        changed.label = label;
        store->updateSnippet(changed, false, false);
    };
    // The saves take their states only after the changes that follow them.
    sync.holdSaves();
    edit(QStringLiteral(";keep"), QStringLiteral("first"));
    const QFuture<void> first = store->saveNow();
    edit(QStringLiteral(";keep"), QStringLiteral("second"));
    const QFuture<void> second = store->saveNow();
    edit(QString(), QStringLiteral("draft"));
    sync.releaseSaves();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));

    ASSERT_EQ(files.librarySaves().last().snippets.size(), 1);
    EXPECT_EQ(files.librarySaves().last().snippets.first().label, QStringLiteral("second"));
    const QList<Snippet> written = store->persistableSnippets();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().abbreviation, QStringLiteral(";keep"));
    EXPECT_EQ(written.first().label, QStringLiteral("second"));
}

// Each snippet whose edits or whole self the file cannot hold is named; one
// in Recently Deleted that was saved before is written deleted, losing
// nothing, so it is not.
TEST_F(SnippetStoreLoadingTest, TheLastWriteOfARunLogsEverySnippetWithoutAnAbbreviation)
{
    createLoadedStore(
        {snippet(QStringLiteral(";keep")), snippet(QStringLiteral(";fine")), snippet(QStringLiteral(";gone"))});
    const auto clear = [&](qsizetype index) {
        Snippet cleared = store->snippets().at(index);
        cleared.abbreviation.clear();
        store->updateSnippet(cleared, false, false);
        return cleared;
    };
    const Snippet cleared = clear(0);
    store->moveToRecentlyDeleted(clear(2).id);
    const Snippet draft = snippet(QString());
    store->addSnippet(draft);
    const Snippet deletedDraft = snippet(QString());
    store->addSnippet(deletedDraft);
    store->moveToRecentlyDeleted(deletedDraft.id);

    LogCapture log;
    ASSERT_EQ(store->flushNow(), std::nullopt);
    EXPECT_EQ(files.librarySaves().last().snippets.size(), 3);
    EXPECT_EQ(log.messages(QStringLiteral("SnippetStore")),
        (QStringList {QStringLiteral("Snippet %1 has no abbreviation: its last state with one is saved, not its edits "
                                     "since")
                          .arg(JsonText::uuidText(cleared.id)),
            QStringLiteral("Snippet %1 has no abbreviation and was never saved: it is dropped")
                .arg(JsonText::uuidText(draft.id)),
            QStringLiteral("Snippet %1 in Recently Deleted has no abbreviation and was never saved: it is dropped")
                .arg(JsonText::uuidText(deletedDraft.id))}));
}

TEST_F(SnippetStoreLoadingTest, ADeletedSnippetIsWrittenDeletedUnderItsLastValidAbbreviation)
{
    createLoadedStore({snippet(QStringLiteral(";keep"))});
    Snippet cleared = store->snippets().first();
    cleared.abbreviation.clear();
    cleared.content = QStringLiteral("edited after clearing");
    store->updateSnippet(cleared, false, false);
    store->moveToRecentlyDeleted(cleared.id);

    QList<Snippet> written = store->persistableSnippets();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written.first().isDeleted());
    EXPECT_EQ(written.first().abbreviation, QStringLiteral(";keep"));
    EXPECT_EQ(written.first().content, QStringLiteral("edited after clearing"));
    EXPECT_TRUE(store->snippets().first().abbreviation.isEmpty());

    // Back in the library it is again a live snippet without an abbreviation.
    store->restoreFromRecentlyDeleted(cleared.id);
    written = store->persistableSnippets();
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written.first().isDeleted());
    EXPECT_EQ(written.first().content, QStringLiteral("content"));
}

TEST_F(SnippetStoreLoadingTest, ImagesMovedOutDuringTheLoadAreFollowedByASave)
{
    files.library = LoadedLibrary {{snippet(QStringLiteral(";img"))}, QList<SnippetGroup> {}, {}, true};
    createStore();
    waitForLoad();
    EXPECT_EQ(settledLibrarySaves(1), 1);
}

TEST_F(SnippetStoreLoadingTest, AReplacementDuringTheLoadWinsAndIsAnnouncedOnce)
{
    files.library = LoadedLibrary {{snippet(QStringLiteral(";old"))}, QList<SnippetGroup> {}, {}, false};
    files.holdLoads();
    createStore();
    store->replaceAllSnippets({snippet(QStringLiteral(";restored"))}, {SnippetFixtures::group(QStringLiteral("G"))});
    EXPECT_EQ(notifications, 1);
    files.releaseLoads();
    waitForLoad();
    EXPECT_EQ(abbreviations(store->snippets()), QStringList {";restored"});
    EXPECT_EQ(store->groups().size(), 1);
    EXPECT_TRUE(sync.entries.isEmpty());
    EXPECT_EQ(settledLibrarySaves(0), 0);
}

TEST_F(SnippetStoreLoadingTest, TheStarterGroupIsAddedOncePerInstallationWithoutAnnouncement)
{
    UserDefaults::shared().remove(QStringLiteral("dateTimeGroupCreated"));
    createLoadedStore({snippet(QStringLiteral(";date"))});
    ASSERT_EQ(store->groups().size(), 1);
    const SnippetGroup group = store->groups().first();
    EXPECT_EQ(group.name, QStringLiteral("Date & Time"));
    EXPECT_EQ(group.sortOrder, -1);
    ASSERT_EQ(store->snippets().size(), 13);
    const Snippet &nextMonth = store->snippets().last();
    EXPECT_EQ(nextMonth.abbreviation, QStringLiteral(";nextmonth"));
    EXPECT_EQ(nextMonth.label, QStringLiteral("Next Month"));
    EXPECT_EQ(nextMonth.content, QStringLiteral("{{date+1m:MMMM d, yyyy}}"));
    EXPECT_EQ(nextMonth.groupId, group.id);
    EXPECT_EQ(store->snippets().at(4).tags, (QStringList {"date", "time"}));
    // The user's own ";date" comes first in store order and wins lookups.
    EXPECT_EQ(store->enabledSnippet(QStringLiteral(";date"))->id, store->snippets().first().id);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(index.scheduled.size(), 1);
    EXPECT_TRUE(UserDefaults::shared().boolValue(QStringLiteral("dateTimeGroupCreated")));
    EXPECT_EQ(settledLibrarySaves(1), 1);

    store.reset();
    createLoadedStore({});
    EXPECT_TRUE(store->groups().isEmpty());
}

// A library restored from a backup, or kept while the settings were reset,
// already holds the starters: none of them goes in a second time, and the
// library itself is left as it was read.
TEST_F(SnippetStoreLoadingTest, StartersTheLibraryAlreadyHoldsAreNotAddedAgain)
{
    const SnippetGroup dateAndTime = SnippetFixtures::group(QStringLiteral("Date & Time"));
    const SnippetGroup renamed = SnippetFixtures::group(QStringLiteral("Dates"));
    Snippet today = snippet(QStringLiteral(";today"), QStringLiteral("{{today}}"));
    Snippet rightNow = snippet(QStringLiteral(";now"), QStringLiteral("{{now}}"));
    rightNow.deletedAt = now.addDays(-2);

    struct Case
    {
        const char *library;
        SnippetGroup group;
        QStringList added;
    };
    const QList<Case> cases {
        {"the starter group, cut down by the user", dateAndTime, {}},
        {"two starters under a renamed group, one of them deleted", renamed,
            {";tomorrow", ";yesterday", ";time", ";date", ";datelong", ";year", ";month", ";weekday", ";nextweek",
                ";nextmonth"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.library);
        UserDefaults::shared().remove(QStringLiteral("dateTimeGroupCreated"));
        today.groupId = rightNow.groupId = c.group.id;
        const qsizetype savesBefore = files.librarySaves().size();
        createLoadedStore({today, rightNow}, {c.group});

        const QList<Snippet> added = store->snippets().mid(2);
        EXPECT_EQ(abbreviations(store->snippets().first(2)), (QStringList {";today", ";now"}));
        EXPECT_EQ(abbreviations(added), c.added);
        EXPECT_EQ(store->groups().size(), c.added.isEmpty() ? 1 : 2);
        EXPECT_EQ(store->groups().first().name, c.group.name);
        EXPECT_TRUE(UserDefaults::shared().boolValue(QStringLiteral("dateTimeGroupCreated")));
        const qsizetype savesDue = c.added.isEmpty() ? 0 : 1;
        EXPECT_EQ(settledLibrarySaves(savesBefore + savesDue) - savesBefore, savesDue);
        store.reset();
    }
}

TEST_F(SnippetStoreLoadingTest, PurgesOnlySnippetsDeletedMoreThanThirtyDaysAgo)
{
    Snippet old = snippet(QStringLiteral(";old"));
    old.deletedAt = now.addDays(-31);
    Snippet recent = snippet(QStringLiteral(";recent"));
    recent.deletedAt = now.addDays(-29);
    files.putImage(old.id, "old image");
    files.putImage(recent.id, "recent image");
    files.versionsFile = {QList {SnippetVersion::make(old, std::nullopt), SnippetVersion::make(recent, std::nullopt)}};
    createLoadedStore({old, recent});

    EXPECT_EQ(abbreviations(store->snippets()), QStringList {";recent"});
    EXPECT_TRUE(versions->versions(old.id).isEmpty());
    EXPECT_EQ(versions->versions(recent.id).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return !files.images().contains(old.id); }));
    EXPECT_TRUE(files.images().contains(recent.id));
    EXPECT_EQ(settledLibrarySaves(1), 1);
}

TEST_F(SnippetStoreLoadingTest, HydrationTaskEndsWhenTheLoadHasEnded)
{
    files.holdLoads();
    createStore();
    bool ended = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await store->hydrationTask();
        ended = true;
    };
    waiter();
    // The load waits at the gate, so nothing but a fault ends the task now.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended);
    files.releaseLoads();
    EXPECT_TRUE(waitUntil([&] { return ended; }));
}

} // namespace

TEST_F(SnippetStoreLoadingTest, StoresGoingWhileTheirLoadRunsWaitForItAndDropItsResult)
{
    files.holdLoads();
    createStore();
    // The loads are still reading when both stores go; they end a moment
    // later. The pause is the slow disk, not a wait: a machine too busy to
    // reach the resets first lets the loads end before them, which passes.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        files.releaseLoads();
    });
    store.reset();
    versions.reset();
    releaser.join();
    // A dropped result must not reach a store that is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(files.librarySaves().isEmpty());
}
