#include "GeneratedLibrary.h"
#include "testsupport/NoSnippetIndex.h"

#include "base/UserDefaults.h"
#include "platform/fake/FakeCloudDatabase.h"
#include "platform/linux/PostgresCloudDatabase.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetStoreIndex.h"
#include "storage/SnippetVersionStore.h"
#include "sync/iCloudSyncService.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/PostgresServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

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
    Machine(const QList<Snippet> &library, std::unique_ptr<CloudDatabase> database)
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
        m_service = std::make_unique<iCloudSyncService>(iCloudSyncService::Collaborators {
            .store = *m_store,
            .database = *m_database,
            .isSyncEnabled = [] { return true; },
            // The periodic loop waits as in the product; a sleep that ended at
            // once would run cycles of its own between and during the measured ones.
            .sleep = [](std::chrono::seconds interval) { return QCoro::sleepFor(interval); },
            .readImage = [this](const QUuid &id) { return m_files.readImage(id); },
            .imageFileExists = [this](const QUuid &id) { return m_files.images().contains(id); },
            .defaults = &m_defaults,
            .journalPath = m_folder.filePath(QStringLiteral("icloud-sync-outbox.json")),
            .testMode = true,
        });
        m_store->setSyncHook(m_service.get());
        while (!m_store->isHydrated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SnippetStore &store() { return *m_store; }
    iCloudSyncService &service() { return *m_service; }
    void sync() { QCoro::waitFor(m_service->performSync()); }

private:
    QTemporaryDir m_folder;
    UserDefaults m_defaults;
    std::unique_ptr<CloudDatabase> m_database;
    FakeSnippetStoreFiles m_files;
    NoSnippetIndex m_index;
    std::unique_ptr<SnippetVersionStore> m_versions;
    std::unique_ptr<SnippetStore> m_store;
    std::unique_ptr<iCloudSyncService> m_service;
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

} // namespace
