#include "SyncDevice.h"

#include "sync/SyncOutboxEntry.h"
#include "sync/SyncOutboxJournal.h"
#include "sync/SyncOutboxMirror.h"

#include "testsupport/IsolatedDataTest.h"
#include "testsupport/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <limits>

namespace {

const QUuid idA = QUuid::fromString(QStringLiteral("11111111-1111-1111-1111-111111111111"));
const QUuid idB = QUuid::fromString(QStringLiteral("AAAAAAAA-2222-2222-2222-222222222222"));

TEST(SyncOutboxStateTest, WritesCompactSortedJsonWithUpperCaseIdsAndReadsItBack)
{
    SyncOutboxState state;
    state.changes.insert(idB, 7);
    state.deletions.insert(idA, std::numeric_limits<quint64>::max());
    state.nextGeneration = 7;
    const QByteArray json = state.toJson();
    EXPECT_EQ(json,
        QByteArray(R"({"changes":{"AAAAAAAA-2222-2222-2222-222222222222":7},)"
                   R"("deletions":{"11111111-1111-1111-1111-111111111111":18446744073709551615},)"
                   R"("nextGeneration":7})"));
    EXPECT_EQ(std::get<SyncOutboxState>(SyncOutboxState::fromJson(json)), state);
}

TEST(SyncOutboxStateTest, RefusesJournalsThatAreNotWhollyReadable)
{
    const char *unreadable[] = {
        "",
        "[]",
        R"({"changes":{},"deletions":{}})",
        R"({"changes":{},"nextGeneration":0})",
        R"({"changes":{"not-a-uuid":1},"deletions":{},"nextGeneration":1})",
        R"({"changes":{"11111111-1111-1111-1111-111111111111":-1},"deletions":{},"nextGeneration":1})",
        R"({"changes":{"11111111-1111-1111-1111-111111111111":1.5},"deletions":{},"nextGeneration":1})",
        R"({"changes":[],"deletions":{},"nextGeneration":1})",
        R"({"changes":{},"deletions":{},"nextGeneration":"1"})",
    };
    for (const char *text : unreadable)
        EXPECT_TRUE(std::holds_alternative<QString>(SyncOutboxState::fromJson(text))) << text;
    EXPECT_TRUE(std::holds_alternative<SyncOutboxState>(
        SyncOutboxState::fromJson(R"({"changes":{},"deletions":{},"extra":true,"nextGeneration":0})")));
}

TEST(SyncOutboxStateTest, GenerationsWrapFromTheLargestValueToOne)
{
    EXPECT_EQ(SyncOutboxState::generationAfter(0), 1u);
    EXPECT_EQ(SyncOutboxState::generationAfter(41), 42u);
    EXPECT_EQ(SyncOutboxState::generationAfter(std::numeric_limits<quint64>::max()), 1u);
}

TEST(SyncOutboxEntryTest, LinesReadBackAsTheEntriesTheyWere)
{
    using Kind = SyncOutboxEntry::Kind;
    for (const SyncOutboxEntry &entry :
        {SyncOutboxEntry {Kind::Change, idA, 1},
            SyncOutboxEntry {Kind::Deletion, idB, std::numeric_limits<quint64>::max()},
            SyncOutboxEntry {Kind::ChangeAcknowledged, idA, 7}, SyncOutboxEntry {Kind::DeletionAcknowledged, idB, 8}}) {
        const QByteArray line = entry.toLine();
        ASSERT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(std::get<SyncOutboxEntry>(SyncOutboxEntry::fromLine(line.chopped(1))), entry) << line.data();
    }
    EXPECT_EQ(SyncOutboxEntry({Kind::Change, idA, 3}).toLine(),
        QByteArray(R"({"change":"11111111-1111-1111-1111-111111111111","generation":3})"
                   "\n"));
    const char *unreadable[] = {
        "",
        "[]",
        R"({"change":"11111111-1111-1111-1111-111111111111"})",
        R"({"change":"not-a-uuid","generation":1})",
        R"({"change":"11111111-1111-1111-1111-111111111111","generation":-1})",
        R"({"rename":"11111111-1111-1111-1111-111111111111","generation":1})",
        R"({"change":"11111111-1111-1111-1111-111111111111","deletion":"11111111-1111-1111-1111-111111111111","generation":1})",
    };
    for (const char *text : unreadable)
        EXPECT_TRUE(std::holds_alternative<QString>(SyncOutboxEntry::fromLine(text))) << text;
}

TEST(SyncOutboxEntryTest, ReplayingALogTwiceChangesNothingAndACutLastLineIsLeftOut)
{
    using Kind = SyncOutboxEntry::Kind;
    const SyncOutboxState before {{{idB, 1}}, {}, 1};
    const QByteArray log = SyncOutboxEntry {Kind::Change, idA, 2}.toLine()
        + SyncOutboxEntry {Kind::ChangeAcknowledged, idB, 1}.toLine()
        + SyncOutboxEntry {Kind::Deletion, idA, 3}.toLine()
        + SyncOutboxEntry {Kind::DeletionAcknowledged, idA, 2}.toLine()
        + SyncOutboxEntry {Kind::Change, idB, 4}.toLine() + SyncOutboxEntry {Kind::ChangeAcknowledged, idB, 4}.toLine();
    const SyncOutboxState expected {{}, {{idA, 3}}, 4};
    SyncOutboxState state = before;
    ASSERT_FALSE(SyncOutboxEntry::replay(log, state));
    EXPECT_EQ(state, expected);
    ASSERT_FALSE(SyncOutboxEntry::replay(log, state)) << "a log the whole file already absorbed";
    EXPECT_EQ(state, expected);

    state = before;
    ASSERT_FALSE(SyncOutboxEntry::replay(log + R"({"change":"AAAA)", state));
    EXPECT_EQ(state, expected);
    EXPECT_TRUE(SyncOutboxEntry::replay("garbage\n" + log, state));
}

// A file or folder as the file system knows it, whatever its name now.
using FileIdentity = std::pair<dev_t, ino_t>;

FileIdentity identityOf(int descriptor)
{
    struct stat status = {};
    return ::fstat(descriptor, &status) == 0 ? FileIdentity {status.st_dev, status.st_ino} : FileIdentity {};
}

FileIdentity identityOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? FileIdentity {status.st_dev, status.st_ino}
                                                                     : FileIdentity {};
}

// The files that reached the disk, in order, while the disk's thread is held
// back until the test lets it go.
struct HeldDisk
{
    HeldDisk()
        : state(std::make_shared<State>())
    { }
    // A test that ends early keeps no sync waiting for it.
    ~HeldDisk() { release(); }
    HeldDisk(const HeldDisk &) = delete;
    HeldDisk &operator=(const HeldDisk &) = delete;

    BackgroundDiskSync::SyncCall syncCall() const
    {
        return [state = state](int descriptor) {
            const bool onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            if (!onMainThread)
                state->gate.tryAcquire(1, 60'000);
            const std::lock_guard guard(state->lock);
            state->syncedOnMainThread = state->syncedOnMainThread || onMainThread;
            state->synced.push_back(identityOf(descriptor));
            return ::fdatasync(descriptor);
        };
    }
    void release() { state->gate.release(1'000'000); }
    std::vector<FileIdentity> synced() const
    {
        const std::lock_guard guard(state->lock);
        return state->synced;
    }
    bool syncedOnMainThread() const
    {
        const std::lock_guard guard(state->lock);
        return state->syncedOnMainThread;
    }

    struct State
    {
        QSemaphore gate;
        std::mutex lock;
        std::vector<FileIdentity> synced;
        bool syncedOnMainThread = false;
    };
    std::shared_ptr<State> state;
};

class SyncOutboxTest : public IsolatedDataTest
{
protected:
    void SetUp() override
    {
        IsolatedDataTest::SetUp();
        device = std::make_unique<SyncDevice>(server, dataFolder());
        device->syncEnabled = false; // no start-up requests
    }
    void TearDown() override
    {
        device.reset();
        IsolatedDataTest::TearDown();
    }

    // What a fresh start of the service makes of the files left behind.
    SyncService &restart()
    {
        device->stop();
        device->start();
        return *device->service;
    }

    SyncOutboxState journal() const { return std::get<SyncOutboxState>(SyncOutboxJournal(device->journalPath).load()); }

    // A stored name, spelled out here so a rename cannot move it.
    QString mirrorPath() const { return dataPath(QStringLiteral("icloud-sync-outbox-fallback.json")); }
    // The recovery copy once the copies asked for are on the disk.
    std::optional<SyncOutboxMirror::Copy> mirror() const
    {
        device->service->queuedChangesOnDisk()();
        return SyncOutboxMirror(mirrorPath()).load();
    }
    bool mirrorPreferred() const
    {
        const std::optional<SyncOutboxMirror::Copy> copy = mirror();
        return copy && copy->preferred;
    }

    // A machine with sync on whose disk waits for the test.
    void startOn(const HeldDisk &disk)
    {
        device->syncToDisk = disk.syncCall();
        device->syncEnabled = true;
        device->start();
        device->waitForLoad();
    }

    // The library's write waits until the disk is let go, and then goes ahead.
    void expectLibraryWriteToWaitFor(HeldDisk &disk)
    {
        device->store->saveNow();
        EXPECT_FALSE(waitUntil([&] { return !device->files.librarySaves().isEmpty(); }, std::chrono::milliseconds(300)))
            << "the library was written before the outbox reached the disk";
        disk.release();
        EXPECT_TRUE(waitUntil([&] { return !device->files.librarySaves().isEmpty(); }, std::chrono::seconds(30)));
    }

    // The names set aside on disk are stored ones: spelled out here so a
    // rename cannot move them.
    QStringList corruptCopies() const
    {
        return QDir(dataFolder()).entryList({QStringLiteral("icloud-sync-outbox-corrupt-*.json")});
    }

    FakeCloudServer server;
    std::unique_ptr<SyncDevice> device;
};

TEST_F(SyncOutboxTest, EnqueuesReplaceEarlierEntriesAndWriteTheJournalBeforeReturning)
{
    device->start();
    SyncService &service = *device->service;
    service.enqueueChange(idA);
    service.enqueueChange(idA);
    service.enqueueDeletion(idB);
    EXPECT_EQ(journal().changes, (QHash<QUuid, quint64> {{idA, 2}}));
    service.enqueueChange(idB);
    service.enqueueDeletion(idA);
    const SyncOutboxState expected {{{idB, 4}}, {{idA, 5}}, 5};
    EXPECT_EQ(service.outboxState(), expected);
    EXPECT_EQ(journal(), expected);
    EXPECT_FALSE(mirrorPreferred());
}

TEST_F(SyncOutboxTest, AcknowledgementsRemoveOnlyTheirOwnGenerationAndReachTheJournalOnFlush)
{
    device->start();
    SyncService &service = *device->service;
    service.enqueueChange(idA);
    service.enqueueChange(idA); // generation 2 supersedes 1
    service.enqueueDeletion(idB);
    service.acknowledgeChange(idA, 1);
    service.acknowledgeDeletion(idA, 2);
    EXPECT_EQ(service.outboxState().changes.value(idA), 2u);
    service.acknowledgeChange(idA, 2);
    service.acknowledgeDeletion(idB, 3);
    EXPECT_TRUE(service.outboxState().changes.isEmpty());
    EXPECT_TRUE(service.outboxState().deletions.isEmpty());
    EXPECT_EQ(journal().changes.size(), 1) << "acknowledgements are written together";
    service.flushOutbox();
    EXPECT_EQ(journal(), (SyncOutboxState {{}, {}, 3}));
}

TEST_F(SyncOutboxTest, CoalescedAcknowledgementsAreWrittenWithinTheDelayAndAtShutdown)
{
    device->start();
    device->service->enqueueChange(idA);
    device->service->acknowledgeChange(idA, 1);
    EXPECT_TRUE(waitUntil([&] { return journal().changes.isEmpty(); }, std::chrono::milliseconds(2000)));

    device->service->enqueueChange(idB);
    device->service->acknowledgeChange(idB, 2);
    device->stop();
    EXPECT_TRUE(journal().changes.isEmpty());
}

TEST_F(SyncOutboxTest, AFailedJournalWriteKeepsTheStateInThePreferredMirror)
{
    device->journalPath = dataPath(QStringLiteral("blocked/") + QLatin1StringView(SyncOutboxJournal::fileName));
    writeFile(dataPath(QStringLiteral("blocked")), "a file where the folder should be");
    LogCapture log;
    device->start();
    device->service->enqueueChange(idA);
    EXPECT_EQ(device->service->outboxState().changes.value(idA), 1u);
    ASSERT_TRUE(device->service->outboxPersistenceError());
    EXPECT_TRUE(device->service->outboxPersistenceError()->startsWith(
        QStringLiteral("Changes for the sync server are queued in the recovery journal because the primary journal "
                       "could not be saved: ")));
    EXPECT_TRUE(log.messages(QStringLiteral("Sync"))
                    .first()
                    .startsWith(QStringLiteral("[Sync] Failed to persist durable outbox: ")));

    EXPECT_EQ(mirror(), (SyncOutboxMirror::Copy {device->service->outboxState(), true}));
    EXPECT_EQ(restart().outboxState().changes.value(idA), 1u) << "the preferred mirror wins at start";
}

TEST_F(SyncOutboxTest, ACorruptJournalIsMovedAsideAndTheMirrorTakesItsPlace)
{
    device->start();
    device->service->enqueueChange(idA);
    writeFile(device->journalPath, R"({"changes":{},"deletions":{}})");
    SyncService &service = restart();
    EXPECT_EQ(service.outboxState().changes.value(idA), 1u);
    EXPECT_FALSE(service.outboxRequiresFullReconciliation());
    const QStringList copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(dataPath(copies.first())), QByteArray(R"({"changes":{},"deletions":{}})"));
    EXPECT_EQ(*service.outboxPersistenceError(),
        QStringLiteral("The journal of changes for the sync server was corrupt and was preserved at ")
            + dataPath(copies.first()) + QStringLiteral(". Verbatix will rebuild pending uploads."));
    EXPECT_TRUE(mirrorPreferred());
}

TEST_F(SyncOutboxTest, ACorruptJournalWithoutMirrorAsksForAFullReconciliation)
{
    writeFile(device->journalPath, "");
    device->start();
    EXPECT_EQ(device->service->outboxState(), SyncOutboxState {});
    EXPECT_TRUE(device->service->outboxRequiresFullReconciliation());
    EXPECT_EQ(corruptCopies().size(), 1);
}

TEST_F(SyncOutboxTest, AReadableJournalWinsOverAMirrorNotMarkedPreferred)
{
    device->start();
    device->service->enqueueChange(idA);
    ASSERT_FALSE(SyncOutboxJournal(device->journalPath).save({{{idB, 9}}, {}, 9}));
    EXPECT_EQ(restart().outboxState().changes, (QHash<QUuid, quint64> {{idB, 9}}));

    device->stop();
    QFile::remove(device->journalPath);
    SyncOutboxMirror(mirrorPath()).write({{{{idA, 3}}, {}, 3}, false});
    device->start();
    EXPECT_EQ(device->service->outboxState().changes, (QHash<QUuid, quint64> {{idA, 3}}))
        << "without a journal the mirror is used";
    EXPECT_FALSE(QFile::exists(device->journalPath)) << "nothing is written at start";
}

// A copy an earlier version kept in the user defaults, which every write of
// them rewrote, moves into its own file at the next start and then leaves
// the defaults.
TEST_F(SyncOutboxTest, ACopyKeptInTheUserDefaultsMovesIntoItsOwnFile)
{
    const SyncOutboxState kept {{{idA, 3}}, {}, 3};
    for (const bool preferred : {true, false}) {
        SCOPED_TRACE(preferred ? "preferred over a journal" : "standing in for a missing journal");
        device->stop();
        QFile::remove(mirrorPath());
        QFile::remove(device->journalPath);
        if (preferred) {
            ASSERT_FALSE(SyncOutboxJournal(device->journalPath).save({{{idB, 9}}, {}, 9}));
        }
        device->defaults.setValue(QLatin1StringView(SyncService::outboxFallbackKey), kept.toJson());
        device->defaults.setValue(QLatin1StringView(SyncService::outboxFallbackPreferredKey), preferred);
        device->start();
        EXPECT_EQ(device->service->outboxState(), kept);
        EXPECT_EQ(mirror(), (SyncOutboxMirror::Copy {kept, preferred}));
        EXPECT_TRUE(
            waitUntil([&] { return !device->defaults.contains(QLatin1StringView(SyncService::outboxFallbackKey)); }));
        EXPECT_FALSE(device->defaults.contains(QLatin1StringView(SyncService::outboxFallbackPreferredKey)));
        EXPECT_EQ(restart().outboxState(), kept) << "from its own file";
    }
}

TEST_F(SyncOutboxTest, TestModeStartsEmptyWithoutReadingTheJournal)
{
    ASSERT_FALSE(SyncOutboxJournal(device->journalPath).save({{{idA, 1}}, {}, 1}));
    device->testMode = true;
    device->start();
    EXPECT_EQ(device->service->outboxState(), SyncOutboxState {});
}

TEST_F(SyncOutboxTest, EnqueuesAppendToTheLogWhichFoldsIntoTheWholeFileOnceItOutgrowsTheState)
{
    device->start();
    SyncService &service = *device->service;
    service.enqueueChange(idA);
    const QByteArray whole = readFile(device->journalPath);
    EXPECT_EQ(readFile(SyncOutboxJournal(device->journalPath).logPath()), QByteArray()) << "a run starts whole";
    service.enqueueDeletion(idB);
    service.acknowledgeChange(idA, 1);
    service.enqueueChange(idB);
    EXPECT_EQ(readFile(device->journalPath), whole) << "appended, not rewritten";
    EXPECT_EQ(journal(), (SyncOutboxState {{{idB, 3}}, {}, 3}));
    // The mirror follows within the write delay.
    const auto mirrored = [&] {
        const std::optional<SyncOutboxMirror::Copy> copy = SyncOutboxMirror(mirrorPath()).load();
        return copy && copy->state == service.outboxState();
    };
    EXPECT_TRUE(waitUntil(mirrored, std::chrono::milliseconds(2000)));

    for (qsizetype i = 0; i < SyncOutboxJournal::minimumLogCapacity; ++i)
        service.enqueueChange(idA);
    EXPECT_NE(readFile(device->journalPath), whole) << "the log was folded in";
    EXPECT_LT(
        readFile(SyncOutboxJournal(device->journalPath).logPath()).count('\n'), SyncOutboxJournal::minimumLogCapacity);
    EXPECT_EQ(journal(), service.outboxState());
    EXPECT_EQ(restart().outboxState(), journal());
}

TEST_F(SyncOutboxTest, ALogLineCutShortByACrashIsLeftOutAndTheNextWriteStartsWhole)
{
    device->start();
    device->service->enqueueChange(idA);
    device->service->enqueueChange(idB);
    const QString logPath = SyncOutboxJournal(device->journalPath).logPath();
    device->stop();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write(R"({"deletion":"1111)");
    log.close();
    device->start();
    EXPECT_EQ(device->service->outboxState(), (SyncOutboxState {{{idA, 1}, {idB, 2}}, {}, 2}));
    EXPECT_FALSE(device->service->outboxPersistenceError());
    device->service->enqueueDeletion(idA);
    EXPECT_EQ(readFile(logPath), QByteArray());
    EXPECT_EQ(journal(), (SyncOutboxState {{{idB, 2}}, {{idA, 3}}, 3}));
}

TEST_F(SyncOutboxTest, AnUnreadableLogIsMovedAsideWithTheWholeFile)
{
    device->start();
    device->service->enqueueChange(idA);
    device->service->enqueueChange(idB);
    const QString logPath = SyncOutboxJournal(device->journalPath).logPath();
    device->stop();
    writeFile(logPath, "not an entry\n");
    SyncService &service = restart();
    EXPECT_EQ(service.outboxState().changes.value(idB), 2u) << "the mirror stands in";
    EXPECT_FALSE(QFile::exists(logPath));
    EXPECT_EQ(corruptCopies().size(), 1);
    EXPECT_EQ(QDir(dataFolder()).entryList({QStringLiteral("icloud-sync-outbox-corrupt-*.log")}).size(), 1);
}

// The disk's wait is not the main thread's: an enqueue returns with its line
// in the file, and the library's write of the change waits until the line is
// on the disk, so that a power loss never keeps the change without its entry.
TEST_F(SyncOutboxTest, AnEnqueueLeavesTheDiskToAThreadThatTheLibrarysWriteWaitsFor)
{
    HeldDisk disk;
    startOn(disk);
    device->service->enqueueChange(idA); // a run's first write saves the whole state
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.abbreviation = QStringLiteral(";sig");
    snippet.content = QStringLiteral("Best regards");
    device->store->addSnippet(snippet);
    EXPECT_FALSE(disk.syncedOnMainThread());
    EXPECT_EQ(journal().changes.value(snippet.id), 2u) << "in the file when the enqueue returns";

    expectLibraryWriteToWaitFor(disk);
}

struct WholeWrite
{
    const char *name;
    std::function<void(SyncService &)> write;
};

class SyncOutboxWholeWriteTest : public SyncOutboxTest, public ::testing::WithParamInterface<WholeWrite>
{ };

// A write of the whole state is in the file when it returns, as a crash of
// the program would find it, and reaches the disk on the disk's thread:
// the new file and its name first, then the emptied log. The library's
// write of the changes waits for all of it.
TEST_P(SyncOutboxWholeWriteTest, IsInTheFileAtOnceAndOnTheDiskBeforeTheLibrary)
{
    HeldDisk disk;
    startOn(disk);
    SyncService &service = *device->service;
    GetParam().write(service);
    EXPECT_EQ(journal(), service.outboxState()) << "in the file when the write returns";
    EXPECT_EQ(readFile(SyncOutboxJournal(device->journalPath).logPath()), QByteArray());

    expectLibraryWriteToWaitFor(disk);
    EXPECT_FALSE(disk.syncedOnMainThread());
    const std::vector<FileIdentity> synced = disk.synced();
    const std::vector<FileIdentity> last {identityOf(device->journalPath), identityOf(dataFolder()),
        identityOf(SyncOutboxJournal(device->journalPath).logPath())};
    ASSERT_GE(synced.size(), last.size());
    EXPECT_EQ(std::vector(synced.end() - std::ptrdiff_t(last.size()), synced.end()), last)
        << "the state file, its folder and the emptied log, in that order";
    EXPECT_EQ(restart().outboxState(), journal());
}

INSTANTIATE_TEST_SUITE_P(EveryWholeWrite, SyncOutboxWholeWriteTest,
    ::testing::Values(WholeWrite {"TheRunsFirstWrite", [](SyncService &service) { service.enqueueChange(idA); }},
        WholeWrite {"AStateSetWhole",
            [](SyncService &service) {
                service.enqueueChange(idA);
                service.persistOutbox({{{idA, 7}, {idB, 8}}, {}, 8});
            }},
        WholeWrite {"ALogFoldedIn",
            [](SyncService &service) {
                for (qsizetype i = 0; i <= SyncOutboxJournal::minimumLogCapacity + 1; ++i)
                    service.enqueueChange(i % 2 ? idA : idB);
            }}),
    [](const ::testing::TestParamInfo<WholeWrite> &info) { return std::string(info.param.name); });

TEST_F(SyncOutboxTest, AnEntryThatMissedTheDiskGoesToTheMirrorAndTheNextWriteSavesWhole)
{
    auto failing = std::make_shared<std::atomic<bool>>(true);
    device->syncToDisk = [failing](int descriptor) {
        if (!*failing)
            return ::fdatasync(descriptor);
        errno = EIO;
        return -1;
    };
    LogCapture log;
    device->start();
    SyncService &service = *device->service;
    service.enqueueChange(idA);
    const QByteArray whole = readFile(device->journalPath);
    service.enqueueChange(idB);
    ASSERT_TRUE(waitUntil([&] { return service.outboxPersistenceError().has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(mirror(), (SyncOutboxMirror::Copy {service.outboxState(), true}));

    *failing = false;
    service.enqueueDeletion(idA);
    EXPECT_NE(readFile(device->journalPath), whole) << "saved whole";
    EXPECT_EQ(journal(), service.outboxState());
    EXPECT_FALSE(service.outboxPersistenceError());
    EXPECT_FALSE(mirrorPreferred());
}

} // namespace
