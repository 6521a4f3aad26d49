#include "SyncDevice.h"

#include "sync/SyncRecordMapping.h"

#include "base/Json.h"
#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/SnippetFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using SnippetFixtures::fixedTime;
using SnippetFixtures::group;
using SnippetFixtures::snippet;

const QString zone = QStringLiteral("VerbatixZone");

class SyncServiceTest : public IsolatedDataTest
{
protected:
    void TearDown() override
    {
        devices.clear();
        IsolatedDataTest::TearDown();
    }

    SyncDevice &addDevice(const QString &user = QStringLiteral("alice"))
    {
        const QString folder = dataPath(QString::number(devices.size()));
        QDir().mkpath(folder);
        devices.push_back(std::make_unique<SyncDevice>(server, folder, user));
        return *devices.back();
    }

    SyncDevice &startedDevice(const QList<Snippet> &snippets = {}, const QList<SnippetGroup> &groups = {})
    {
        SyncDevice &device = addDevice();
        device.start(snippets, groups);
        device.waitForLoad();
        return device;
    }

    // Puts a record on the server as another machine of the same user would.
    void saveRemotely(const Snippet &remote)
    {
        CloudRecord record {SyncRecordMapping::snippetRecordType, JsonText::uuidText(remote.id), zone, {}, {}};
        SyncRecordMapping::encodeSnippet(remote, record, std::nullopt, [] { return false; });
        server.putRecord(QStringLiteral("alice"), record);
    }

    // A machine whose one snippet is on the server, edited locally since.
    SyncDevice &machineWithLocalEdit(const Snippet &original, const Snippet &edited)
    {
        SyncDevice &device = startedDevice({original});
        device.service->enqueueChange(original.id);
        device.sync();
        device.store->updateSnippet(edited, false, true);
        return device;
    }

    QMap<QString, CloudRecord> serverRecords() const { return server.liveRecords(QStringLiteral("alice"), zone); }

    static QString content(SyncDevice &device, const QUuid &id) { return device.store->snippet(id)->content; }

    // Two machines that both hold `original` from the server.
    std::pair<SyncDevice &, SyncDevice &> twoSyncedDevices(const Snippet &original)
    {
        SyncDevice &first = startedDevice({original});
        SyncDevice &second = startedDevice({original});
        first.service->enqueueChange(original.id);
        first.sync();
        second.sync();
        return {first, second};
    }

    FakeCloudServer server;
    std::vector<std::unique_ptr<SyncDevice>> devices;
};

TEST_F(SyncServiceTest, TwoMachinesConvergeOnSnippetsGroupsImagesAndDeletions)
{
    SyncDevice &first = startedDevice();
    SyncDevice &second = startedDevice();
    const SnippetGroup work = group(QStringLiteral("Work"));
    Snippet sig = snippet(QStringLiteral(";sig"), QStringLiteral("Best"));
    sig.groupId = work.id;
    Snippet picture = snippet(QStringLiteral(";pic"));
    picture.contentType = ContentType::Image;
    picture.imageData = QByteArray("\x89PNG bytes");
    picture.imageFileName = QStringLiteral("pic.png");
    first.store->addGroup(work);
    first.store->addSnippet(sig);
    first.store->addSnippet(picture);
    first.sync();
    EXPECT_EQ(first.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(first.service->outboxState().changes.isEmpty());
    EXPECT_EQ(serverRecords().size(), 3);

    second.sync();
    EXPECT_EQ(second.store->group(work.id)->name, QStringLiteral("Work"));
    EXPECT_EQ(second.store->snippet(sig.id)->groupId, work.id);
    EXPECT_EQ(second.files.images().value(picture.id), QByteArray("\x89PNG bytes"));
    EXPECT_TRUE(second.service->outboxState().changes.isEmpty()) << "applied changes are not queued back";

    Snippet edited = *second.store->snippet(sig.id);
    edited.content = QStringLiteral("Kind regards");
    second.store->updateSnippet(edited, false, false);
    second.store->deleteSnippetPermanently(picture.id);
    second.sync();
    first.sync();
    EXPECT_EQ(content(first, sig.id), QStringLiteral("Kind regards"));
    EXPECT_TRUE(first.store->snippet(picture.id)->isDeleted()) << "a remote deletion goes to Recently Deleted";
    EXPECT_EQ(serverRecords().size(), 2);
    EXPECT_TRUE(first.service->outboxState().changes.isEmpty()) << "the applied deletion is not queued back";
    EXPECT_TRUE(first.service->outboxState().deletions.isEmpty());
}

TEST_F(SyncServiceTest, RequestsDuringACycleAreServedByExactlyOneMoreCycle)
{
    SyncDevice &device = startedDevice();
    int fetches = 0;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        if (operation != FakeCloudDatabase::Operation::FetchZoneChanges || ++fetches > 1)
            return;
        for (int i = 0; i < 3; ++i)
            device.service->performSync(); // returns at once: a cycle runs
        device.database.failNext(operation, {CloudDatabaseError::NetworkFailure, QStringLiteral("offline"), {}});
    };
    device.sync();
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_FALSE(device.service->pendingResync());
}

// The service's own triggers, with delays shortened through its parameters.
TEST_F(SyncServiceTest, AChangeIsPushedByItselfAndAFailedCycleIsTriedAgainWithLongerWaits)
{
    SyncDevice &device = addDevice();
    device.changePushDelay = std::chrono::milliseconds(10);
    device.firstRetryDelay = std::chrono::milliseconds(10);
    device.start();
    device.waitForLoad();
    const CloudDatabaseError unreachable {
        CloudDatabaseError::NetworkFailure, QStringLiteral("The sync server cannot be reached."), {}};
    for (int failures = 0; failures < 2; ++failures)
        device.database.failNext(FakeCloudDatabase::Operation::FetchZoneChanges, unreachable);
    QStringList failures;
    QObject::connect(device.service.get(), &SyncService::syncStatusChanged, [&] {
        if (device.service->syncStatus().kind == SyncStatus::Kind::Error)
            failures << device.service->syncStatus().errorText;
    });

    const Snippet added = snippet(QStringLiteral(";a"));
    device.store->addSnippet(added);
    EXPECT_TRUE(waitUntil([&] { return serverRecords().contains(JsonText::uuidText(added.id)); }))
        << "nobody asked for a cycle: the change and the failures started them";
    EXPECT_TRUE(failures.contains(QStringLiteral("The sync server cannot be reached; retrying in 1 s.")))
        << failures.join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return device.service->syncStatus() == SyncStatus::idle(); }));
    EXPECT_EQ(device.database.requests.count(QStringLiteral("fetch VerbatixZone")), 3);
}

TEST_F(SyncServiceTest, AnIdleCycleWritesNoFile)
{
    SyncDevice &device = startedDevice({snippet(QStringLiteral(";a"))});
    device.service->enqueueChange(device.store->snippets().first().id);
    device.sync();
    device.sync();
    device.defaults.sync();
    const qsizetype saves = device.files.librarySaves().size();
    const auto defaultsWritten = QFileInfo(device.defaults.filePath()).lastModified();
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_EQ(device.files.librarySaves().size(), saves);
    device.defaults.sync();
    EXPECT_EQ(QFileInfo(device.defaults.filePath()).lastModified(), defaultsWritten);
}

TEST_F(SyncServiceTest, AnUnusableAccountDisablesSyncWithoutTouchingTheServer)
{
    SyncDevice &device = addDevice();
    device.database.setAccountStatus(CloudAccountStatus::NoAccount);
    device.start();
    device.waitForLoad();
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::disabled());
    EXPECT_EQ(device.database.requests.count(QStringLiteral("account")), device.database.requests.size())
        << "neither the zone nor the subscription is saved";

    device.database.failNext(FakeCloudDatabase::Operation::AccountStatus,
        {CloudDatabaseError::NetworkUnavailable, QStringLiteral("The server is unreachable."), {}});
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::error(QStringLiteral("The server is unreachable.")));

    device.syncEnabled = false;
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::disabled());
}

TEST_F(SyncServiceTest, SwitchingSyncOnUploadsTheWholeLibraryAndStartsThePeriodicLoop)
{
    const Snippet a = snippet(QStringLiteral(";a"));
    const Snippet b = snippet(QStringLiteral(";b"));
    SyncDevice &device = addDevice();
    device.syncEnabled = false;
    device.start({a, b}, {group(QStringLiteral("G"))});
    device.syncEnabled = true;
    QCoro::waitFor(device.service->handleSyncSettingChanged(true));
    EXPECT_EQ(serverRecords().size(), 3);
    EXPECT_EQ(device.service->outboxState().nextGeneration, 3u);
    EXPECT_TRUE(device.service->isPeriodicSyncRunning());
    EXPECT_EQ(device.sleep.started, 1);

    device.syncEnabled = false;
    QCoro::waitFor(device.service->handleSyncSettingChanged(false));
    EXPECT_FALSE(device.service->isPeriodicSyncRunning());
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::disabled());
}

// Until the account has been checked nothing says that no server is set up.
TEST_F(SyncServiceTest, SwitchingSyncOnSaysNothingIsMissingWhileTheAccountIsChecked)
{
    SyncDevice &device = addDevice();
    device.syncEnabled = false;
    device.start();
    device.waitForLoad();
    device.sync();
    ASSERT_EQ(device.service->syncStatus(), SyncStatus::disabled());
    QList<SyncStatus> duringCheck;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        if (operation == FakeCloudDatabase::Operation::AccountStatus)
            duringCheck << device.service->syncStatus();
    };
    device.syncEnabled = true;
    QCoro::waitFor(device.service->handleSyncSettingChanged(true));
    ASSERT_FALSE(duringCheck.isEmpty());
    for (const SyncStatus &status : std::as_const(duringCheck))
        EXPECT_NE(status.kind, SyncStatus::Kind::Disabled);
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
}

// Each machine made the same starters on its first launch; the second to
// switch sync on keeps the server's and sends only what is its own.
TEST_F(SyncServiceTest, StartersMadeOnEachMachineAreKeptOnce)
{
    const auto library = [](const QString &own) {
        SnippetGroup dates = group(QStringLiteral("Date & Time"));
        Snippet today = snippet(QStringLiteral(";today"), QStringLiteral("{{today}}"));
        today.groupId = dates.id;
        Snippet mine = snippet(own, own);
        mine.groupId = dates.id;
        return std::pair {QList<Snippet> {today, mine}, QList<SnippetGroup> {dates}};
    };
    std::vector<SyncDevice *> machines;
    for (const QString &own : {QStringLiteral(";first"), QStringLiteral(";second")}) {
        SyncDevice &device = addDevice();
        device.syncEnabled = false;
        const auto [snippets, groups] = library(own);
        device.start(snippets, groups);
        device.waitForLoad();
        device.syncEnabled = true;
        QCoro::waitFor(device.service->handleSyncSettingChanged(true));
        machines.push_back(&device);
    }
    machines.front()->sync();
    for (SyncDevice *device : machines) {
        EXPECT_EQ(device->store->groups().size(), 1);
        QStringList abbreviations;
        for (const Snippet &snippet : device->store->snippets()) {
            abbreviations << snippet.abbreviation;
            EXPECT_EQ(snippet.groupId, device->store->groups().first().id) << snippet.abbreviation.toStdString();
        }
        abbreviations.sort();
        EXPECT_EQ(abbreviations, (QStringList {";first", ";second", ";today"}));
    }
    EXPECT_EQ(serverRecords().size(), 4);
}

TEST_F(SyncServiceTest, ThePeriodicLoopRunsOneCycleAfterEachSleepAndRestartsWhenStartedAgain)
{
    SyncDevice &device = startedDevice();
    device.service->startPeriodicSync();
    device.service->startPeriodicSync();
    EXPECT_EQ(device.sleep.started, 2);
    device.database.requests.clear();
    device.sleep.wake(); // ends both sleeps; only the newer loop goes on
    EXPECT_TRUE(waitUntil([&] { return device.sleep.started == 3; }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(device.database.requests.count(QStringLiteral("fetch VerbatixZone")), 1);
}

TEST_F(SyncServiceTest, ThePeriodicLoopEndsWithTheService)
{
    SyncDevice &device = startedDevice();
    // The start-up requests are over: the fake's own waits end with them.
    ASSERT_TRUE(waitUntil([&] { return device.service->subscriptionsInstalled(); }));
    device.service->startPeriodicSync();
    ASSERT_EQ(device.sleep.unfinished, 1);
    device.stop();
    EXPECT_EQ(device.sleep.unfinished, 0) << "the loop sleeps on after its service";
}

TEST_F(SyncServiceTest, TheCycleWaitsForTheLibraryBeforeApplyingRemoteChanges)
{
    Snippet local = snippet(QStringLiteral(";a"), QStringLiteral("old"));
    Snippet remote = local;
    remote.content = QStringLiteral("new");
    remote.modifiedAt = local.modifiedAt.addSecs(60);
    saveRemotely(remote);

    SyncDevice &device = addDevice();
    device.files.holdLoads();
    device.start({local});
    // A request answers as soon as its pause in flight is over.
    int answered = 0;
    bool loadedWhenFetched = false;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        ++answered;
        if (operation == FakeCloudDatabase::Operation::FetchZoneChanges)
            loadedWhenFetched = device.store->isHydrated();
    };
    bool finished = false;
    device.service->performSync().then([&] { finished = true; });
    // The cycle has asked all it could without the library.
    ASSERT_TRUE(waitUntil(
        [&] { return device.service->subscriptionsInstalled() && answered == device.database.requests.size(); }));
    EXPECT_FALSE(device.database.requests.contains(QStringLiteral("fetch VerbatixZone")));
    EXPECT_FALSE(finished);
    device.files.releaseLoads();
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(loadedWhenFetched);
    ASSERT_EQ(device.store->snippets().size(), 1);
    EXPECT_EQ(content(device, local.id), QStringLiteral("new"));
}

TEST_F(SyncServiceTest, AFailedUploadKeepsTheRestQueuedAndALostAnswerSettlesWithoutDuplicates)
{
    QList<Snippet> library;
    for (int i = 0; i < 5; ++i)
        library << snippet(QStringLiteral(";s%1").arg(i));
    SyncDevice &device = addDevice();
    device.syncEnabled = false;
    device.start(library);
    device.syncEnabled = true;
    int saves = 0;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        if (operation != FakeCloudDatabase::Operation::SaveRecord)
            return;
        if (++saves == 2)
            device.database.failNext(operation, {CloudDatabaseError::NetworkFailure, QStringLiteral("lost"), {}},
                FakeCloudDatabase::FaultTiming::AfterApply);
    };
    QCoro::waitFor(device.service->handleSyncSettingChanged(true));
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::error(QStringLiteral("lost")));
    EXPECT_EQ(device.service->outboxState().changes.size(), 4);
    EXPECT_EQ(serverRecords().size(), 2) << "the second save committed although its answer was lost";

    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    EXPECT_EQ(serverRecords().size(), 5);
    EXPECT_EQ(device.store->snippets().size(), 5);
}

// The other machines get what the library file holds: nothing of a snippet
// that never had an abbreviation, the last state with one of a snippet whose
// abbreviation was cleared.
TEST_F(SyncServiceTest, DraftsWithoutAnAbbreviationAreNotUploadedUntilTheyHaveOne)
{
    const QDateTime t = QDateTime::currentDateTimeUtc().addDays(-1);
    struct Case
    {
        const char *name;
        std::function<void(Snippet &)> edit;
        QString expectedAbbreviation;
        QString expectedContent;
        bool expectedDeleted;
    };
    const Case cases[] = {
        {"synced, abbreviation cleared and text edited: the last state with one stays",
            [](Snippet &s) {
                s.abbreviation.clear();
                s.content = QStringLiteral("draft text");
            },
            QStringLiteral(";x"), QStringLiteral("saved text"), false},
        {"synced, abbreviation cleared, then deleted: the deletion goes up under the last one",
            [&](Snippet &s) {
                s.abbreviation.clear();
                s.deletedAt = t;
            },
            QStringLiteral(";x"), QStringLiteral("saved text"), true},
        {"synced, abbreviation changed: the change goes up", [](Snippet &s) { s.abbreviation = QStringLiteral(";y"); },
            QStringLiteral(";y"), QStringLiteral("saved text"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices.clear();
        server = FakeCloudServer();
        Snippet saved = snippet(QStringLiteral(";x"), QStringLiteral("saved text"));
        saved.modifiedAt = t;
        SyncDevice &device = machineWithLocalEdit(saved, [&] {
            Snippet edited = saved;
            c.edit(edited);
            return edited;
        }());
        device.sync();
        EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
        EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
        const std::optional<Snippet> onServer = SyncRecordMapping::decodeSnippet(
            serverRecords().value(JsonText::uuidText(saved.id)), std::nullopt, QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(onServer);
        EXPECT_EQ(onServer->abbreviation, c.expectedAbbreviation);
        EXPECT_EQ(onServer->content, c.expectedContent);
        EXPECT_EQ(onServer->isDeleted(), c.expectedDeleted);
    }

    devices.clear();
    server = FakeCloudServer();
    SyncDevice &device = startedDevice();
    Snippet draft = snippet(QString(), QStringLiteral("not yet"));
    device.store->addSnippet(draft);
    device.sync();
    EXPECT_TRUE(serverRecords().isEmpty()) << "a new snippet without an abbreviation stays on this machine";
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    draft.abbreviation = QStringLiteral(";new");
    device.store->updateSnippet(draft, false, false);
    device.sync();
    EXPECT_EQ(serverRecords().size(), 1) << "it goes up once it has one";
}

TEST_F(SyncServiceTest, AnUploadOfSeveralBatchesKeepsLibraryOrderAndStopsAtAFailedSave)
{
    QList<Snippet> library;
    for (int i = 0; i < 450; ++i)
        library << snippet(QStringLiteral(";s%1").arg(i));
    SyncDevice &device = startedDevice(library);
    for (const Snippet &queued : std::as_const(library))
        device.service->enqueueChange(queued.id);
    int saves = 0;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        if (operation == FakeCloudDatabase::Operation::SaveRecord && ++saves == 250)
            device.database.failNext(operation, {CloudDatabaseError::NetworkFailure, QStringLiteral("offline"), {}});
    };
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::error(QStringLiteral("offline")));
    EXPECT_EQ(serverRecords().size(), 249);
    EXPECT_EQ(device.service->outboxState().changes.size(), 201);
    EXPECT_TRUE(device.service->outboxState().changes.contains(library.at(249).id));

    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    EXPECT_EQ(serverRecords().size(), 450);
    QStringList saved;
    for (const QString &request : std::as_const(device.database.requests)) {
        if (request.startsWith(QStringLiteral("save ")))
            saved << request.section(u' ', 2);
    }
    QStringList expected;
    for (const Snippet &queued : std::as_const(library))
        expected << JsonText::uuidText(queued.id);
    expected = expected.mid(0, 250) + expected.mid(249);
    EXPECT_EQ(saved, expected) << "library order, the failed save again first";
}

TEST_F(SyncServiceTest, ARestartUploadsWhatTheJournalStillHolds)
{
    SyncDevice &device = startedDevice();
    const Snippet a = snippet(QStringLiteral(";a"));
    device.files.library = LoadedLibrary {{a}, {}, {}, false};
    device.service->enqueueChange(a.id); // then the process dies before the cycle
    device.stop();
    device.start({a});
    device.sync();
    EXPECT_TRUE(serverRecords().contains(JsonText::uuidText(a.id)));
}

TEST_F(SyncServiceTest, ASnippetEditedWhileItsImageIsStagedWaitsForTheNextCycle)
{
    Snippet picture = snippet(QStringLiteral(";pic"));
    picture.contentType = ContentType::Image;
    SyncDevice &device = startedDevice({picture});
    device.files.putImage(picture.id, "bytes");
    device.service->enqueueChange(picture.id);
    // Staging reads the image in the background; the edit lands meanwhile.
    QTimer::singleShot(0, [&] { device.service->enqueueChange(picture.id); });
    int saves = 0;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        saves += operation == FakeCloudDatabase::Operation::SaveRecord;
    };
    device.sync();
    EXPECT_EQ(saves, 1) << "skipped once, then uploaded by the extra cycle";
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
}

struct PullCase
{
    const char *name;
    std::function<void(Snippet &local, Snippet &remote)> setUp;
    bool queued;
    ConflictResolutionStrategy strategy;
    QString expectedContent;
    bool expectedDeleted;
    int expectedVersions;
    bool expectedQueued;
};

TEST_F(SyncServiceTest, PulledSnippetsMeetLocalCopiesByTheConflictRules)
{
    // Recent: the store purges what was deleted more than 30 days ago.
    const QDateTime t = QDateTime::currentDateTimeUtc().addDays(-1);
    const PullCase cases[] = {
        {"queued edit, later remote soft deletion: deleted with the edit's text, which is sent",
            [&](Snippet &, Snippet &r) { r.deletedAt = t; }, true, ConflictResolutionStrategy::MostRecent,
            QStringLiteral("local"), true, 0, true},
        {"queued edit after the remote soft deletion: the edit stays, to be sent",
            [&](Snippet &, Snippet &r) { r.deletedAt = t.addSecs(-1); }, true, ConflictResolutionStrategy::MostRecent,
            QStringLiteral("local"), false, 0, true},
        {"local deletion, later remote edit: restored",
            [&](Snippet &l, Snippet &r) {
                l.deletedAt = t;
                r.modifiedAt = t.addSecs(1);
            },
            false, ConflictResolutionStrategy::MostRecent, QStringLiteral("remote"), false, 0, false},
        {"local deletion not older than the remote edit: queued with the edit's text, its own a version",
            [&](Snippet &l, Snippet &r) {
                l.deletedAt = t;
                r.modifiedAt = t;
            },
            false, ConflictResolutionStrategy::MostRecent, QStringLiteral("remote"), true, 1, true},
        {"queued, different, equal times: the text ordered later wins on every machine, with a version",
            [&](Snippet &, Snippet &) {}, true, ConflictResolutionStrategy::MostRecent, QStringLiteral("remote"), false,
            1, true},
        {"queued, different, remote newer: remote with a version",
            [&](Snippet &, Snippet &r) { r.modifiedAt = t.addSecs(1); }, true, ConflictResolutionStrategy::MostRecent,
            QStringLiteral("remote"), false, 1, true},
        {"not queued, remote newer: remote without a version",
            [&](Snippet &, Snippet &r) { r.modifiedAt = t.addSecs(1); }, false, ConflictResolutionStrategy::MostRecent,
            QStringLiteral("remote"), false, 0, false},
        {"queued, local wins, remote kept as a version", [&](Snippet &, Snippet &r) { r.modifiedAt = t.addSecs(1); },
            true, ConflictResolutionStrategy::LocalWins, QStringLiteral("local"), false, 1, true},
        {"queued, only the use count differs: no version",
            [&](Snippet &, Snippet &r) {
                r.content = QStringLiteral("local");
                r.useCount = 5;
                r.modifiedAt = t.addSecs(1);
            },
            true, ConflictResolutionStrategy::MostRecent, QStringLiteral("local"), false, 0, true},
        {"queued, remote wins", [&](Snippet &, Snippet &) {}, true, ConflictResolutionStrategy::RemoteWins,
            QStringLiteral("remote"), false, 1, true},
        {"queued, merge with an older remote: only usage", [&](Snippet &, Snippet &r) { r.modifiedAt = t.addSecs(-1); },
            true, ConflictResolutionStrategy::Merge, QStringLiteral("local"), false, 0, true},
    };
    for (const PullCase &c : cases) {
        SCOPED_TRACE(c.name);
        devices.clear();
        server = FakeCloudServer();
        Snippet local = snippet(QStringLiteral(";x"), QStringLiteral("local"));
        local.modifiedAt = t;
        Snippet remote = local;
        remote.content = QStringLiteral("remote");
        c.setUp(local, remote);
        // A queued change is an edit made since the server's version that
        // this machine knows.
        Snippet known = local;
        if (c.queued)
            known.content = QStringLiteral("known");
        SyncDevice &device = startedDevice({known});
        device.sync(); // uploads the library
        if (c.queued)
            device.store->updateSnippet(local, false, true);
        saveRemotely(remote);
        device.service->setConflictResolutionStrategy(c.strategy);
        // Only the pull: keep the push from settling the entry.
        device.database.failNext(FakeCloudDatabase::Operation::SaveRecord, {4, QStringLiteral("offline"), {}});
        device.sync();
        const Snippet after = *device.store->snippet(local.id);
        EXPECT_EQ(after.content, c.expectedContent);
        EXPECT_EQ(after.isDeleted(), c.expectedDeleted);
        EXPECT_EQ(device.versions->versions(local.id).size(), c.expectedVersions);
        EXPECT_EQ(device.service->outboxState().changes.contains(local.id), c.expectedQueued);
    }
}

TEST_F(SyncServiceTest, PulledUsageKeepsTheLargerCountAndTheLaterUse)
{
    Snippet local = snippet(QStringLiteral(";x"));
    local.useCount = 9;
    local.lastUsedAt = fixedTime(50);
    Snippet remote = local;
    remote.useCount = 4;
    remote.lastUsedAt = fixedTime(70);
    remote.modifiedAt = fixedTime(80);
    SyncDevice &device = startedDevice({local});
    device.sync();
    saveRemotely(remote);
    device.sync();
    EXPECT_EQ(device.store->snippet(local.id)->useCount, 9);
    EXPECT_EQ(device.store->snippet(local.id)->lastUsedAt, fixedTime(70));
}

TEST_F(SyncServiceTest, ConflictingEditsSettleForTheNewerOneOnBothMachines)
{
    const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
    auto [first, second] = twoSyncedDevices(original);

    Snippet older = *first.store->snippet(original.id);
    older.content = QStringLiteral("older edit");
    older.modifiedAt = fixedTime(30);
    first.store->updateSnippet(older, false, true);
    Snippet newer = *second.store->snippet(original.id);
    newer.content = QStringLiteral("newer edit");
    newer.modifiedAt = fixedTime(40);
    newer.useCount = 3;
    second.store->updateSnippet(newer, false, true);

    second.sync();
    first.sync(); // the pull meets the queued older edit: remote is newer
    second.sync();
    EXPECT_EQ(content(first, original.id), QStringLiteral("newer edit"));
    EXPECT_EQ(content(second, original.id), QStringLiteral("newer edit"));
    EXPECT_EQ(first.versions->versions(original.id).size(), 1) << "the losing edit is kept as a version";
    EXPECT_TRUE(first.service->outboxState().changes.isEmpty());
}

// Two machines can edit within the same millisecond: whichever syncs first,
// both end with the same text and the other one is kept as a version.
TEST_F(SyncServiceTest, EditsInTheSameMillisecondSettleAlikeOnBothMachines)
{
    for (const bool firstSyncsFirst : {true, false}) {
        SCOPED_TRACE(firstSyncsFirst ? "first syncs first" : "second syncs first");
        const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
        auto [first, second] = twoSyncedDevices(original);
        for (auto [device, text] : {std::pair {&first, "first's edit"}, std::pair {&second, "second's edit"}}) {
            Snippet edited = *device->store->snippet(original.id);
            edited.content = QString::fromLatin1(text);
            edited.modifiedAt = fixedTime(30);
            device->store->updateSnippet(edited, false, true);
        }

        SyncDevice &early = firstSyncsFirst ? first : second;
        SyncDevice &late = firstSyncsFirst ? second : first;
        early.sync();
        late.sync();
        early.sync();
        EXPECT_EQ(content(first, original.id), content(second, original.id));
        const QString loser = content(first, original.id) == QStringLiteral("first's edit")
            ? QStringLiteral("second's edit")
            : QStringLiteral("first's edit");
        QStringList kept;
        for (SyncDevice *device : {&first, &second}) {
            for (const SnippetVersion &version : device->versions->versions(original.id))
                kept << version.content;
        }
        EXPECT_TRUE(kept.contains(loser)) << kept.join(u'|').toStdString();
    }
}

// Two machines change one snippet before either has synced: each part goes
// to the machine that changed it. A part both changed goes to the later
// edit; the earlier edit is then kept as a version on both machines, and
// each ends with it said in its status.
TEST_F(SyncServiceTest, EditsOfDifferentPartsOnTwoMachinesBothSurvive)
{
    const SnippetGroup work = group(QStringLiteral("Work"));
    const SnippetGroup home = group(QStringLiteral("Home"));
    struct Case
    {
        const char *name;
        std::function<void(Snippet &)> firstEdit; // the earlier one
        std::function<void(Snippet &)> secondEdit;
        bool conflict;
    };
    const Case cases[] = {
        {"a move and an edit of the text", [&](Snippet &s) { s.groupId = work.id; },
            [](Snippet &s) { s.content = QStringLiteral("second's text"); }, false},
        {"an edit of the label and one of the abbreviation", [](Snippet &s) { s.label = QStringLiteral("Greeting"); },
            [](Snippet &s) { s.abbreviation = QStringLiteral(";hi"); }, false},
        {"two edits of the text", [](Snippet &s) { s.content = QStringLiteral("first's text"); },
            [](Snippet &s) { s.content = QStringLiteral("second's text"); }, true},
        {"two moves, and an edit of the text with one of them",
            [&](Snippet &s) {
                s.groupId = work.id;
                s.content = QStringLiteral("first's text");
            },
            [&](Snippet &s) { s.groupId = home.id; }, true},
    };
    const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
    for (const Case &c : cases) {
        for (const bool firstSyncsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (firstSyncsFirst ? ", first syncs first" : ", second syncs first"));
            devices.clear();
            server = FakeCloudServer();
            SyncDevice &first = startedDevice({original}, {work, home});
            SyncDevice &second = startedDevice({original}, {work, home});
            first.service->enqueueChange(original.id);
            first.sync();
            second.sync();
            Snippet firstEdited = original;
            c.firstEdit(firstEdited);
            firstEdited.modifiedAt = fixedTime(30);
            first.store->updateSnippet(firstEdited, false, true);
            Snippet secondEdited = original;
            c.secondEdit(secondEdited);
            secondEdited.modifiedAt = fixedTime(40);
            second.store->updateSnippet(secondEdited, false, true);
            Snippet expected = firstEdited;
            c.secondEdit(expected);

            SyncDevice &early = firstSyncsFirst ? first : second;
            SyncDevice &late = firstSyncsFirst ? second : first;
            for (SyncDevice *device : {&early, &late, &early, &late, &early})
                device->sync();
            for (SyncDevice *device : {&first, &second}) {
                const Snippet now = *device->store->snippet(original.id);
                EXPECT_EQ(now.content, expected.content);
                EXPECT_EQ(now.abbreviation, expected.abbreviation);
                EXPECT_EQ(now.label, expected.label);
                EXPECT_EQ(now.groupId, expected.groupId);
                EXPECT_TRUE(device->service->outboxState().changes.isEmpty());
                const QList<SnippetVersion> versions = device->versions->versions(original.id);
                if (!c.conflict) {
                    EXPECT_TRUE(versions.isEmpty());
                    EXPECT_EQ(device->service->syncStatus(), SyncStatus::idle());
                    continue;
                }
                EXPECT_TRUE(std::any_of(versions.cbegin(), versions.cend(), [&](const SnippetVersion &v) {
                    return v.content == firstEdited.content && v.groupId == firstEdited.groupId;
                })) << "the earlier edit is kept on each machine";
                EXPECT_EQ(device->service->syncStatus(),
                    SyncStatus::idle(QStringLiteral("\";x label\" was changed on two machines at once: the newer "
                                                    "change is kept, the other is in its version history.")));
            }
        }
    }
}

TEST_F(SyncServiceTest, APushRefusedForANewerLocalEditUploadsItWithTheMergedUsage)
{
    const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
    Snippet local = original;
    local.content = QStringLiteral("local");
    local.useCount = 4;
    local.modifiedAt = fixedTime(60);
    SyncDevice &device = machineWithLocalEdit(original, local);
    Snippet remote = original;
    remote.content = QStringLiteral("remote");
    remote.useCount = 9;
    remote.modifiedAt = fixedTime(30);
    beforeFirstSave(device, [&] { saveRemotely(remote); });
    device.sync();
    EXPECT_EQ(device.service->syncStatus(),
        SyncStatus::idle(
            QStringLiteral("\";x label\" was changed on two machines at once: the newer change is kept, the "
                           "other is in its version history.")));
    const CloudRecord stored = serverRecords().value(JsonText::uuidText(original.id));
    EXPECT_EQ(*stored.get<QString>(QStringLiteral("content")), QStringLiteral("local"));
    EXPECT_EQ(*stored.get<qint64>(QStringLiteral("useCount")), 9);
    EXPECT_EQ(device.store->snippet(original.id)->useCount, 9) << "uses made elsewhere count here too";
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
}

TEST_F(SyncServiceTest, APushRefusedForAnOlderLocalEditAdoptsTheServerVersion)
{
    const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
    Snippet local = original;
    local.content = QStringLiteral("local");
    SyncDevice &device = machineWithLocalEdit(original, local);
    Snippet remote = original;
    remote.content = QStringLiteral("remote"); // equal times: the server wins
    beforeFirstSave(device, [&] { saveRemotely(remote); });
    device.sync();
    EXPECT_EQ(content(device, original.id), QStringLiteral("remote"));
    EXPECT_EQ(device.versions->versions(original.id).size(), 1);
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
    EXPECT_EQ(*serverRecords().value(JsonText::uuidText(original.id)).get<QString>(QStringLiteral("content")),
        QStringLiteral("remote"));
}

// The user goes on editing while an upload is on its way, and the server
// refuses it for another machine's edit: the conflict is settled with what
// the library holds by then, so the edit made meanwhile is not written over.
TEST_F(SyncServiceTest, AnEditMadeWhileARefusedUploadWasOnItsWayIsNotWrittenOver)
{
    struct Case
    {
        const char *name;
        ConflictResolutionStrategy strategy;
        bool uploadWasADeletion;
    };
    const Case cases[] = {
        {"the newer edit wins", ConflictResolutionStrategy::MostRecent, false},
        {"this machine's edit wins", ConflictResolutionStrategy::LocalWins, false},
        {"a deletion went up, the snippet was restored and edited", ConflictResolutionStrategy::MostRecent, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices.clear();
        server = FakeCloudServer();
        const Snippet original = snippet(QStringLiteral(";x"), QStringLiteral("original"));
        Snippet uploaded = original;
        uploaded.content = QStringLiteral("uploaded edit");
        uploaded.modifiedAt = fixedTime(60);
        if (c.uploadWasADeletion)
            uploaded.deletedAt = fixedTime(20);
        SyncDevice &device = machineWithLocalEdit(original, uploaded);
        device.service->setConflictResolutionStrategy(c.strategy);
        Snippet remote = original;
        remote.content = QStringLiteral("other machine's edit");
        remote.modifiedAt = fixedTime(30);
        remote.useCount = 9;
        Snippet meanwhile = uploaded;
        meanwhile.content = QStringLiteral("edit made meanwhile");
        meanwhile.modifiedAt = fixedTime(70);
        meanwhile.deletedAt.reset();
        beforeFirstSave(device, [&] {
            saveRemotely(remote);
            device.store->updateSnippet(meanwhile, false, true);
        });
        device.sync();
        device.sync();

        EXPECT_EQ(content(device, original.id), meanwhile.content);
        EXPECT_FALSE(device.store->snippet(original.id)->isDeleted());
        EXPECT_EQ(*serverRecords().value(JsonText::uuidText(original.id)).get<QString>(QStringLiteral("content")),
            meanwhile.content);
        EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
        QStringList kept;
        for (const SnippetVersion &version : device.versions->versions(original.id))
            kept << version.content;
        EXPECT_TRUE(kept.contains(remote.content)) << kept.join(u'|').toStdString();
    }
}

// A group renamed again while its upload is on its way, refused for another
// machine's rename that is newer than the upload but older than the second
// rename: the second rename stands, on this machine and on the server.
TEST_F(SyncServiceTest, ARenameMadeWhileARefusedGroupUploadWasOnItsWayIsNotWrittenOver)
{
    const SnippetGroup original = group(QStringLiteral("Original"));
    SyncDevice &device = startedDevice({}, {original});
    device.service->enqueueChange(original.id);
    device.sync();
    SnippetGroup uploaded = original;
    uploaded.name = QStringLiteral("Uploaded");
    uploaded.modifiedAt = fixedTime(60);
    device.store->updateGroup(uploaded, true);
    SnippetGroup remote = original;
    remote.name = QStringLiteral("Other machine's");
    remote.modifiedAt = fixedTime(70);
    SnippetGroup meanwhile = uploaded;
    meanwhile.name = QStringLiteral("Renamed meanwhile");
    meanwhile.modifiedAt = fixedTime(80);
    beforeFirstSave(device, [&] {
        CloudRecord record {SyncRecordMapping::groupRecordType, JsonText::uuidText(remote.id), zone, {}, {}};
        SyncRecordMapping::encodeGroup(remote, record);
        server.putRecord(QStringLiteral("alice"), record);
        device.store->updateGroup(meanwhile, true);
    });
    device.sync();
    device.sync();

    EXPECT_EQ(device.store->group(original.id)->name, meanwhile.name);
    EXPECT_EQ(*serverRecords().value(JsonText::uuidText(original.id)).get<QString>(QStringLiteral("name")),
        meanwhile.name);
    EXPECT_TRUE(device.service->outboxState().changes.isEmpty());
}

// A server record that cannot be read, met again in every cycle: the change
// waits a few cycles, saying so, then is given up and kept as a version.
TEST_F(SyncServiceTest, ConflictsWithUnreadableServerRecordsAreReportedAndGivenUpAfterAFewCycles)
{
    const SnippetGroup localGroup = group(QStringLiteral("G"));
    const Snippet localSnippet = snippet(QStringLiteral(";x"), QStringLiteral("mine"));
    SyncDevice &device = startedDevice({localSnippet}, {localGroup});
    device.sync();
    device.service->enqueueChange(localGroup.id);
    device.service->enqueueChange(localSnippet.id);
    for (int cycle = 1; cycle <= SyncService::settleAttempts; ++cycle) {
        SCOPED_TRACE(cycle);
        beforeFirstSave(device, [&] {
            for (const auto &[type, id] : {std::pair {SyncRecordMapping::groupRecordType, localGroup.id},
                     std::pair {SyncRecordMapping::snippetRecordType, localSnippet.id}})
                server.putRecord(QStringLiteral("alice"), CloudRecord {type, JsonText::uuidText(id), zone, {}, {}});
        });
        device.sync();
        const SyncStatus status = device.service->syncStatus();
        EXPECT_EQ(status.kind, SyncStatus::Kind::Error);
        EXPECT_TRUE(status.errorText.startsWith(QStringLiteral("The sync server holds a version of \"")))
            << status.errorText.toStdString();
        const bool givenUp = cycle == SyncService::settleAttempts;
        EXPECT_EQ(device.service->outboxState().changes.contains(localGroup.id), !givenUp);
        EXPECT_EQ(device.service->outboxState().changes.contains(localSnippet.id), !givenUp);
    }
    EXPECT_EQ(device.store->group(localGroup.id)->name, QStringLiteral("G"));
    ASSERT_EQ(device.versions->versions(localSnippet.id).size(), 1);
    EXPECT_EQ(device.versions->versions(localSnippet.id).first().content, QStringLiteral("mine"));
}

TEST_F(SyncServiceTest, AnUnknownRecordTypeIsSkippedAndTheTokenAdvances)
{
    SyncDevice &device = startedDevice();
    device.sync();
    const std::optional<QByteArray> before = device.service->serverChangeToken();
    server.putRecord(QStringLiteral("alice"), {QStringLiteral("Macro"), QStringLiteral("future-record"), zone, {}, {}});
    LogCapture log;
    device.sync();
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_NE(device.service->serverChangeToken(), before);
    EXPECT_EQ(log.messages(QStringLiteral("Sync")),
        QStringList {"[Sync] Skipping unknown record type Macro (recordName: future-record)."});
}

TEST_F(SyncServiceTest, AnExpiredTokenFetchesTheWholeZoneOnce)
{
    SyncDevice &device = startedDevice();
    device.sync();
    const Snippet remote = snippet(QStringLiteral(";r"));
    saveRemotely(remote);
    server.restartHistory(QStringLiteral("alice"), zone);
    device.database.requests.clear();
    device.sync();
    EXPECT_EQ(device.database.requests.count(QStringLiteral("fetch VerbatixZone")), 2);
    EXPECT_TRUE(device.store->snippet(remote.id));
    EXPECT_EQ(device.service->syncStatus(), SyncStatus::idle());
    EXPECT_EQ(device.defaults.value(QLatin1StringView(SyncService::serverChangeTokenKey)).toByteArray(),
        *device.service->serverChangeToken())
        << "the token survives restarts";
}

// The service is destroyed while its cycle waits for the database; when the
// answer comes, nothing may run on: no further request, no library write, no
// token, no journal write.
class ServiceDestroyedMidCycleTest : public SyncServiceTest,
                                     public testing::WithParamInterface<FakeCloudDatabase::Operation>
{ };

TEST_P(ServiceDestroyedMidCycleTest, TheCycleEndsWithoutTouchingAnything)
{
    const Snippet remote = snippet(QStringLiteral(";remote"));
    saveRemotely(remote);
    const Snippet local = snippet(QStringLiteral(";local"));
    SyncDevice &device = startedDevice({local});
    device.service->enqueueChange(local.id);
    device.service->enqueueDeletion(QUuid::createUuid());
    const auto journal = [&] {
        QFile file(device.journalPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Snapshot
    {
        QStringList requests;
        qsizetype snippets = 0;
        QVariant token;
        QByteArray journal;
        bool operator==(const Snapshot &) const = default;
    };
    const auto snapshot = [&] {
        return Snapshot {device.database.requests, device.store->snippets().size(),
            device.defaults.value(QLatin1StringView(SyncService::serverChangeTokenKey)), journal()};
    };
    std::optional<Snapshot> atDestruction;
    device.database.whileInFlight = [&](FakeCloudDatabase::Operation operation, const QString &) {
        if (operation != GetParam() || atDestruction)
            return;
        device.store->setSyncHook(&SnippetStoreSyncHook::none());
        device.service.reset();
        atDestruction = snapshot();
    };
    device.service->performSync();
    ASSERT_TRUE(waitUntil([&] { return atDestruction.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(snapshot() == *atDestruction);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, ServiceDestroyedMidCycleTest,
    testing::Values(FakeCloudDatabase::Operation::FetchZoneChanges, FakeCloudDatabase::Operation::SaveRecord,
        FakeCloudDatabase::Operation::DeleteRecord));

} // namespace
