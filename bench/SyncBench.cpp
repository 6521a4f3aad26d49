#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/NoSnippetIndex.h"

#include "base/UserDefaults.h"
#include "platform/fake/FakeCloudDatabase.h"
#include "platform/linux/BootClockSleep.h"
#include "platform/linux/PostgresCloudDatabase.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"
#include "sync/SyncService.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/PostgresServer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

PostgresServer &server()
{
    static PostgresServer instance;
    return instance;
}

// A fresh role per rig keeps the zones of the runs apart.
QMap<QByteArray, QByteArray> freshRole()
{
    static int roles = 0;
    const QByteArray role = "bench" + QByteArray::number(++roles);
    server().query(QStringLiteral("postgres"), "CREATE ROLE " + role + " LOGIN");
    server().query(QStringLiteral("postgres"), "GRANT CREATE ON DATABASE verbatix TO " + role);
    return server().connectionFor(QString::fromUtf8(role));
}

std::unique_ptr<CloudDatabase> postgres(const QMap<QByteArray, QByteArray> &connection)
{
    PostgresCloudDatabase::Options options;
    options.resolveConnection = [connection] { return PostgresConnectionSettings::Resolution(connection); };
    return std::make_unique<PostgresCloudDatabase>(options);
}

// One machine: its library in memory, its outbox journal and defaults in a
// temporary folder, the sync service over the given database.
class Machine
{
public:
    // A machine that starts cycles by itself (after a local change, on the
    // server's notification, after a failure) behaves as in the product;
    // otherwise only the benchmark's requests run cycles.
    enum class Cycles { WhenAsked, ByThemselves };

    Machine(const QList<Snippet> &library, std::unique_ptr<CloudDatabase> database, Cycles cycles = Cycles::WhenAsked)
        : m_defaults(m_folder.filePath(QStringLiteral("defaults.conf")))
        , m_database(std::move(database))
    {
        m_files.library = LoadedLibrary {library, QList<SnippetGroup> {}, {}, false};
        m_defaults.setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_versions = std::make_unique<SnippetVersionStore>(m_files);
        m_store = std::make_unique<SnippetStore>(SnippetStore::Collaborators {
            .files = m_files,
            .index = m_index,
            .versions = *m_versions,
            .isSyncEnabled = [] { return true; },
            .defaults = &m_defaults,
        });
        m_service = std::make_unique<SyncService>(SyncService::Collaborators {
            .store = *m_store,
            .database = *m_database,
            .isSyncEnabled = [] { return true; },
            // The periodic loop waits as in the product; a sleep that ended at
            // once would run cycles of its own between and during the measured ones.
            .sleep = sleepCountingSuspend,
            .readImage = [this](const QUuid &id) { return m_files.readImage(id); },
            .imageFileExists = [this](const QUuid &id) { return m_files.images().contains(id); },
            .defaults = &m_defaults,
            .journalPath = m_folder.filePath(QLatin1StringView(SyncOutboxJournal::fileName)),
            .testMode = cycles == Cycles::WhenAsked,
        });
        m_store->setSyncHook(m_service.get());
        if (cycles == Cycles::ByThemselves) {
            QObject::connect(m_database.get(), &CloudDatabase::remoteNotification, m_service.get(),
                [service = m_service.get()] { service->performSync(); });
        }
        while (!m_store->isHydrated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SnippetStore &store() { return *m_store; }
    SyncService &service() { return *m_service; }
    void sync() { QCoro::waitFor(m_service->performSync()); }

private:
    QTemporaryDir m_folder;
    UserDefaults m_defaults;
    std::unique_ptr<CloudDatabase> m_database;
    FakeSnippetStoreFiles m_files;
    NoSnippetIndex m_index;
    std::unique_ptr<SnippetVersionStore> m_versions;
    std::unique_ptr<SnippetStore> m_store;
    std::unique_ptr<SyncService> m_service;
};

// An enqueue writes the whole journal before it returns.
void BM_EnqueueWithQueuedEntries(benchmark::State &state)
{
    FakeCloudServer fakeServer;
    Machine machine({}, std::make_unique<FakeCloudDatabase>(fakeServer, QStringLiteral("bench")));
    SyncOutboxState queued;
    for (qint64 i = 0; i < state.range(0); ++i)
        queued.changes.insert(QUuid::createUuid(), quint64(i + 1));
    queued.nextGeneration = quint64(state.range(0));
    machine.service().persistOutbox(queued);
    const QUuid id = QUuid::createUuid();
    for (auto _ : state)
        machine.service().enqueueChange(id);
}
BENCHMARK(BM_EnqueueWithQueuedEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

// From switching sync on to every snippet acknowledged, on the test server.
void BM_InitialUpload(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QList<Snippet> library = generatedLibrary(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Machine machine(library, postgres(freshRole()));
        state.ResumeTiming();
        QCoro::waitFor(machine.service().handleSyncSettingChanged(true));
        state.PauseTiming();
        if (!machine.service().outboxState().changes.isEmpty())
            state.SkipWithError("not everything was acknowledged");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitialUpload)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The main thread's longest turn while a new machine of the role fetches a
// whole library for the first time, applying it into its store, and the
// wall time that takes.
void BM_MainThreadWhileAFreshMachineDownloads(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QMap<QByteArray, QByteArray> role = freshRole();
    Machine uploader(generatedLibrary(state.range(0)), postgres(role));
    QCoro::waitFor(uploader.service().handleSyncSettingChanged(true));
    for (auto _ : state) {
        state.PauseTiming();
        // As in the program: its journal and change tags on disk, cycles
        // started by the server's notifications too.
        Machine fresh({}, postgres(role), Machine::Cycles::ByThemselves);
        state.ResumeTiming();
        // Less the wait for a CPU too: on a shared machine that wait is most
        // of a long turn, and no code of the program spends it.
        MainThreadTurns turns(std::chrono::milliseconds(0), MainThreadTurns::SchedulerWait::Subtracted);
        fresh.sync();
        turns.endTurn();
        state.PauseTiming();
        if (fresh.store().snippets().size() != state.range(0))
            state.SkipWithError("the library did not arrive whole");
        state.counters["longest_turn_ms"] = turns.longestWallMilliseconds();
        state.counters["longest_turn_less_wait_ms"] = turns.longestLessSchedulerWaitMilliseconds();
        state.counters["longest_turn_cpu_ms"] = turns.longestCpuMilliseconds();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainThreadWhileAFreshMachineDownloads)
    ->Arg(10000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A cycle that finds nothing to do, after the whole library went up.
void BM_IdleCycle(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    Machine machine(generatedLibrary(state.range(0)), postgres(freshRole()));
    QCoro::waitFor(machine.service().handleSyncSettingChanged(true));
    for (auto _ : state)
        machine.sync();
}
BENCHMARK(BM_IdleCycle)->Arg(10000)->Unit(benchmark::kMillisecond);

// One cycle that pulls one remote edit and pushes one local edit.
void BM_CycleWithOneLocalAndOneRemoteChange(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QList<Snippet> library = generatedLibrary(state.range(0));
    const QMap<QByteArray, QByteArray> role = freshRole();
    Machine here(library, postgres(role));
    Machine there(library, postgres(role));
    QCoro::waitFor(here.service().handleSyncSettingChanged(true));
    there.sync();
    qint64 edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Snippet remote = library.at(0);
        remote.content = QStringLiteral("remote edit %1").arg(++edit);
        there.store().updateSnippet(remote, false, false);
        there.sync();
        Snippet local = library.at(1);
        local.content = QStringLiteral("local edit %1").arg(edit);
        here.store().updateSnippet(local, false, false);
        state.ResumeTiming();
        here.sync();
    }
}
BENCHMARK(BM_CycleWithOneLocalAndOneRemoteChange)->Arg(1000)->Unit(benchmark::kMillisecond);

// From an edit on one machine to its arrival in the other machine's library,
// with no cycle asked for: the change's own push, the server's notification
// and the other machine's cycle.
void BM_ChangeReachesTheOtherMachine(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QList<Snippet> library = generatedLibrary(state.range(0));
    const QMap<QByteArray, QByteArray> role = freshRole();
    Machine here(library, postgres(role), Machine::Cycles::ByThemselves);
    Machine there(library, postgres(role), Machine::Cycles::ByThemselves);
    QCoro::waitFor(here.service().handleSyncSettingChanged(true));
    there.sync();
    std::vector<double> latencies;
    qint64 edit = 0;
    for (auto _ : state) {
        Snippet edited = library.at(0);
        edited.content = QStringLiteral("edit %1").arg(++edit);
        const auto start = std::chrono::steady_clock::now();
        here.store().updateSnippet(edited, false, false);
        // The wait sleeps in the event loop: a spinning one would take the
        // CPU from the machines it waits for.
        if (!waitUntil([&] { return there.store().snippet(edited.id)->content == edited.content; },
                std::chrono::seconds(60))) {
            state.SkipWithError("the edit did not arrive within a minute");
            break;
        }
        latencies.push_back(RunFigures::milliseconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["p50_ms"] = RunFigures::percentile(latencies, 0.5);
    state.counters["p95_ms"] = RunFigures::percentile(latencies, 0.95);
}
BENCHMARK(BM_ChangeReachesTheOtherMachine)->Arg(1000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// One cycle that pushes one local deletion (the snippet purged from the
// library), besides its pull.
void BM_CycleWithOneLocalDeletion(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QList<Snippet> library = generatedLibrary(state.range(0));
    Machine machine(library, postgres(freshRole()));
    QCoro::waitFor(machine.service().handleSyncSettingChanged(true));
    qsizetype deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (deleted == library.size()) {
            state.SkipWithError("the library ran out of snippets to delete");
            break;
        }
        machine.store().deleteSnippetPermanently(library.at(deleted++).id);
        state.ResumeTiming();
        machine.sync();
    }
    if (!machine.service().outboxState().deletions.isEmpty())
        state.SkipWithError("a deletion was not acknowledged");
}
BENCHMARK(BM_CycleWithOneLocalDeletion)->Arg(1000)->Iterations(200)->Unit(benchmark::kMillisecond);

// One delete request, which finds its record by name in a large zone. The
// connection's first deletions ran while the zone was small, so a lookup
// planned then, on the wrong index, would walk the whole zone now. The
// second argument says whether the server has gathered statistics of the
// filled table, as autovacuum does within a minute or so.
void BM_DeleteRecordInLargeZone(benchmark::State &state)
{
    if (!server().failure().isEmpty()) {
        state.SkipWithError(server().failure().toStdString().c_str());
        return;
    }
    const QString zone = QString::fromLatin1(SyncService::zoneName);
    const std::unique_ptr<CloudDatabase> database = postgres(freshRole());
    QCoro::waitFor(database->saveZone(zone));
    const auto saveAll = [&](const QStringList &names) {
        for (qsizetype start = 0; start < names.size(); start += 500) {
            QList<CloudRecord> batch;
            for (const QString &name : names.mid(start, 500))
                batch.append({QStringLiteral("Snippet"), name, zone, {}, {{QStringLiteral("content"), name}}});
            QCoro::waitFor(database->saveRecords(batch));
        }
    };
    QStringList early;
    for (int i = 0; i < 20; ++i)
        early << QUuid::createUuid().toString(QUuid::WithoutBraces);
    saveAll(early);
    for (const QString &name : std::as_const(early))
        QCoro::waitFor(database->deleteRecord(zone, name));
    QStringList names;
    for (qint64 i = 0; i < state.range(0); ++i)
        names << QUuid::createUuid().toString(QUuid::WithoutBraces);
    saveAll(names);
    if (state.range(1))
        server().query(QStringLiteral("postgres"), "ANALYZE verbatix.records");
    qsizetype next = 0;
    for (auto _ : state) {
        if (next == names.size()) {
            state.SkipWithError("the zone ran out of records to delete");
            break;
        }
        if (const auto error = QCoro::waitFor(database->deleteRecord(zone, names.at(next++)))) {
            state.SkipWithError(error->message.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_DeleteRecordInLargeZone)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(2000)
    ->Unit(benchmark::kMillisecond);

// The main thread's longest turn while the sync connects to a server whose
// name the resolver never answers (a laptop on a dead network), over two
// seconds of the account check and the database's end. No server is needed:
// the look-up never gets that far.
void BM_MainThreadWhileTheServersNameIsNotAnswered(benchmark::State &state)
{
    for (auto _ : state) {
        const auto answers = std::make_shared<QSemaphore>();
        PostgresCloudDatabase::Options options;
        options.resolveConnection = [] {
            return PostgresConnectionSettings::Resolution(
                QMap<QByteArray, QByteArray> {{"host", "sync.example.org"}, {"dbname", "verbatix"}});
        };
        options.connect = [answers](const QMap<QByteArray, QByteArray> &, std::chrono::milliseconds, int) {
            answers->acquire();
            return PostgresConnectAttempt {};
        };
        MainThreadTurns turns;
        {
            PostgresCloudDatabase database(options);
            // The request answers from the event loop after the database's end.
            const auto answered = std::make_shared<bool>(false);
            database.accountStatus().then([answered](const CloudResult<CloudAccountStatus> &) { *answered = true; });
            waitUntil([answered] { return *answered; }, std::chrono::milliseconds(2000));
            if (*answered)
                state.SkipWithError("the account check ended without an answer from the resolver");
        }
        turns.endTurn();
        answers->release();
        state.counters["longest_turn_ms"] = turns.longestWallMilliseconds();
        state.counters["turns"] = double(turns.turnCount());
    }
}
BENCHMARK(BM_MainThreadWhileTheServersNameIsNotAnswered)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
