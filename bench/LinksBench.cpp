#include "GeneratedLibrary.h"
#include "HostileBusRequests.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"

#include "app/ActionsBusService.h"
#include "app/ExternalExpansion.h"
#include "app/URLSchemeHandler.h"
#include "app/VerbatixActions.h"
#include "base/FreedMemory.h"
#include "base/UserDefaults.h"
#include "expansion/AccessibilityService.h"
#include "expansion/SnippetCache.h"
#include "expansion/TextInserter.h"
#include "macros/MacroEvaluator.h"
#include "macros/SnippetLookup.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeWorkspace.h"
#include "providers/JavaScriptRunner.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/FakeSnippetStoreFiles.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// From a link to its verdict: a parameter value of the longest allowed length
// (range 0) is accepted, one character more (range 1) refused. Each character
// is two UTF-16 units (e and a combining accent), so that it must be counted.
void BM_LinkVerdict(benchmark::State &state)
{
    const QString value = QStringLiteral("e\u0301").repeated(URLSchemeHandler::maxParameterLength + state.range(0));
    const QUrl link(QStringLiteral("verbatix://search?q=") + value);
    for (auto _ : state)
        benchmark::DoNotOptimize(URLSchemeHandler::parse(link));
}
BENCHMARK(BM_LinkVerdict)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Snippets by abbreviation, each nesting the next.
class ChainLookup final : public SnippetLookup
{
public:
    std::optional<Snippet> enabledSnippet(const QString &abbreviation) const override
    {
        const auto found = snippets.constFind(abbreviation);
        return found == snippets.cend() ? std::nullopt : std::optional<Snippet>(*found);
    }

    QHash<QString, Snippet> snippets;
};

// A snippet nesting nine more, each with a paragraph of safe macros: the
// whole chain is walked.
void BM_ExpansionRejectionChain(benchmark::State &state)
{
    ChainLookup lookup;
    const int depth = int(state.range(0));
    for (int level = 0; level < depth; ++level) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.abbreviation = QStringLiteral(";n%1").arg(level);
        snippet.content = QStringLiteral("Dear {{input:Name}}, on {{date:long}} at {{time}} we met. {{cursor}} "
                                         "Ref {{uuid}} {{random:1-9}} ")
            + (level + 1 < depth ? QStringLiteral("{{snippet:;n%1}}").arg(level + 1) : QString());
        lookup.snippets.insert(snippet.abbreviation, snippet);
    }
    const Snippet top = lookup.snippets.value(QStringLiteral(";n0"));
    for (auto _ : state)
        benchmark::DoNotOptimize(URLSchemeHandler::expansionRejectionReason(top, lookup));
}
BENCHMARK(BM_ExpansionRejectionChain)->Arg(10)->Unit(benchmark::kMicrosecond);

// A generated library in memory, with a data folder of its own.
struct IsolatedLibrary
{
    explicit IsolatedLibrary(qsizetype size)
    {
        // As the program does at its start.
        FreedMemory::mapLargeBlocksApart();
        qputenv("VERBATIX_DATA_DIR", folder.path().toUtf8());
        UserDefaults::setSharedFilePath(folder.path() + QStringLiteral("/defaults.conf"));
        files.library = LoadedLibrary {generatedLibrary(size), {}, {}, false};
    }

    QTemporaryDir folder;
    FakeSnippetStoreFiles files;
};

// The actions over a generated library on fakes, offered on the test
// desktop's private session bus.
class BusRig
{
public:
    explicit BusRig(qsizetype librarySize)
        : m_library(librarySize)
    {
        while (!m_store.isHydrated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QString address
            = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server = std::make_unique<ActionsBusService>(
            m_actions, QDBusConnection::connectToBus(address, QStringLiteral("bench-server")));
        m_serving = m_server->start();
        m_client
            = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("bench-client")));
    }

    bool isServing() const { return m_serving; }

    // One call, answered through the bus.
    int search(const QString &query, int limit)
    {
        QDBusMessage request
            = QDBusMessage::createMethodCall(ActionsBusService::serviceName, ActionsBusService::objectPath,
                QStringLiteral("com.corvenhale.Verbatix.Actions"), QStringLiteral("SearchSnippets"));
        request << query << limit;
        QDBusPendingCallWatcher watcher(m_client->asyncCall(request));
        while (!watcher.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return watcher.reply().arguments().size();
    }

    // The round trip of EntitiesForIds with no id, the cheapest call.
    double entitiesForNoIdMilliseconds()
    {
        QDBusMessage request
            = QDBusMessage::createMethodCall(ActionsBusService::serviceName, ActionsBusService::objectPath,
                QStringLiteral("com.corvenhale.Verbatix.Actions"), QStringLiteral("EntitiesForIds"));
        request << QStringList();
        QElapsedTimer clock;
        clock.start();
        QDBusPendingCallWatcher watcher(m_client->asyncCall(request));
        while (!watcher.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    IsolatedLibrary m_library;
    std::shared_ptr<SnippetCache> m_cache = std::make_shared<SnippetCache>();
    SnippetVersionStore m_versions {m_library.files};
    SnippetStore m_store {
        SnippetStore::Collaborators {.files = m_library.files, .index = *m_cache, .versions = m_versions}};
    PersistenceService m_persistence;
    SettingsStore m_settings {m_persistence};
    FakeAccessibilityProvider m_provider;
    AccessibilityService m_accessibility {m_provider};
    FakeWorkspace m_workspace;
    FakeEventLog m_log;
    FakePasteboard m_pasteboard {m_log};
    TextInserter m_inserter {{m_pasteboard}, std::make_unique<SteadyInsertionPacer>()};
    FakeScriptService m_scripts;
    JavaScriptRunner m_runner {m_scripts.connector(), [] { return QtFuture::makeReadyFuture(QString()); }};
    MacroEvaluator m_evaluator {MacroEvaluator::Services {}};
    ExternalExpansion m_expansion {
        {m_store, m_settings, m_accessibility, m_workspace, m_pasteboard, m_inserter, m_evaluator, m_runner}};
    VerbatixActions m_actions {{.snippetStore = m_store, .expansion = m_expansion}};
    std::unique_ptr<ActionsBusService> m_server;
    std::unique_ptr<QDBusConnection> m_client;
    bool m_serving = false;
};

// SearchSnippets as another program calls it: a query that every snippet
// matches, so the whole library is searched and a hundred entities travel.
void BM_BusSearchSnippets(benchmark::State &state)
{
    BusRig rig(state.range(0));
    if (!rig.isServing()) {
        state.SkipWithError("the test desktop's session bus is not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.search(QStringLiteral("request"), 100));
}
BENCHMARK(BM_BusSearchSnippets)->Arg(10000)->Unit(benchmark::kMillisecond);

// Another program of the user's, connected to the test desktop's session
// bus with the named hostile requests made, waiting to send them.
class BusRequestSender
{
public:
    explicit BusRequestSender(const QStringList &requests)
    {
        m_process.setProcessEnvironment(DesktopSession::shared().environment());
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(QStringLiteral(BUS_REQUEST_SENDER), requests);
    }

    ~BusRequestSender()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool waitUntilReady() { return printsLine("ready"); }

    // Sends the requests and returns once all are answered, the event loop
    // turning meanwhile.
    bool send()
    {
        go();
        return printsLine("done");
    }

    // Sends the requests without waiting; isDone() tells when all are answered.
    void go() { m_process.write("go\n"); }

    bool isDone() { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }

private:
    bool printsLine(const QByteArray &line)
    {
        QEventLoop waiting;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &waiting, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::finished, &waiting, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::minutes(5), &waiting, &QEventLoop::quit);
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning)
                return false;
            waiting.exec();
        }
        return m_process.readLine().trimmed() == line;
    }

    QProcess m_process;
};

// This process's resident memory once it has stopped changing by more than
// a megabyte in a quarter of a second, the event loop turning meanwhile.
long settledResidentKilobytes()
{
    long resident = RunFigures::residentKilobytes();
    for (int quarter = 0; quarter < 40; ++quarter) {
        QEventLoop waiting;
        QTimer::singleShot(250, &waiting, &QEventLoop::quit);
        waiting.exec();
        const long now = RunFigures::residentKilobytes();
        if (std::abs(now - resident) < 1024)
            return now;
        resident = now;
    }
    return resident;
}

// The figures of the turns the main thread took over some runs.
struct TurnFigures
{
    void add(const MainThreadTurns &turns)
    {
        longest = std::max(longest, turns.longestWallMilliseconds());
        longestCpu = std::max(longestCpu, turns.longestCpuMilliseconds());
        p99 = std::max(p99, turns.wallPercentileMilliseconds(0.99));
        median = std::max(median, turns.wallPercentileMilliseconds(0.5));
        over50ms += turns.wallTurnsOver(50);
    }

    void report(benchmark::State &state, const std::string &prefix) const
    {
        state.counters[prefix + "held_ms"] = longest;
        state.counters[prefix + "held_cpu_ms"] = longestCpu;
        state.counters[prefix + "p99_ms"] = p99;
        state.counters[prefix + "median_ms"] = median;
        state.counters[prefix + "turns_over_50ms"] = double(over50ms);
    }

    double longest = 0;
    double longestCpu = 0;
    double p99 = 0;
    double median = 0;
    qint64 over50ms = 0;
};

// Hostile requests on the bus from another process, each alone (range 1
// its index) and all of them as one burst (range 1 past the last). `held_ms`
// is the longest turn of the main thread while it serves them (`held_cpu_ms`
// in its own CPU time), `p99_ms` and `median_ms` the tail and middle of its
// turns, each the largest over the runs, and `turns_over_50ms` how many took
// longer than 50 ms in all; `answer_ms` is the longest time from sending
// the requests to their last answer; the `idle_` figures are the same
// over two seconds with no request just before each run, what a busy machine
// alone makes a turn take. A run lasts until the process's memory has
// settled, since the bus thread frees a refused call's texts after its
// answer has gone. `rss_growth_MB` is the most the process (the actions
// alone) holds after a run more than before the runs, a first run having
// warmed up what stays for the program's life; the label lists each run's.
void BM_BusHostileRequests(benchmark::State &state)
{
    BusRig rig(state.range(0));
    if (!rig.isServing()) {
        state.SkipWithError("the test desktop's session bus is not available");
        return;
    }
    const QList<HostileBusRequests::Request> &all = HostileBusRequests::all();
    QStringList burst;
    std::string label = "burst";
    if (state.range(1) < all.size()) {
        burst << QLatin1StringView(all.at(state.range(1)).name);
        label = all.at(state.range(1)).name;
    } else {
        for (const HostileBusRequests::Request &request : all)
            burst << QLatin1StringView(request.name);
    }
    std::vector<double> answers;
    const auto sendOnce = [&](TurnFigures *idle, TurnFigures *served) {
        BusRequestSender sender(burst);
        if (!sender.waitUntilReady())
            return false;
        if (idle) {
            MainThreadTurns turns;
            QEventLoop idling;
            QTimer::singleShot(2000, &idling, &QEventLoop::quit);
            idling.exec();
            idle->add(turns);
        }
        MainThreadTurns turns;
        QElapsedTimer answering;
        answering.start();
        const bool answered = sender.send();
        if (served)
            answers.push_back(double(answering.nsecsElapsed()) / 1e6);
        settledResidentKilobytes();
        turns.endTurn();
        if (served)
            served->add(turns);
        return answered;
    };
    if (!sendOnce(nullptr, nullptr)) {
        state.SkipWithError("the sender did not run");
        return;
    }
    TurnFigures idle;
    TurnFigures served;
    const long before = settledResidentKilobytes();
    double largestGrowth = std::numeric_limits<double>::lowest();
    label += " rss_MB";
    for (auto _ : state) {
        if (!sendOnce(&idle, &served)) {
            state.SkipWithError("the sender did not run");
            return;
        }
        const double growth = double(RunFigures::residentKilobytes() - before) / 1024;
        largestGrowth = std::max(largestGrowth, growth);
        label += QStringLiteral(" %1").arg(growth, 0, 'f', 1).toStdString();
    }
    state.SetLabel(label);
    state.counters["rss_growth_MB"] = largestGrowth;
    state.counters["answer_ms"] = RunFigures::percentile(answers, 1);
    served.report(state, "");
    idle.report(state, "idle_");
}
BENCHMARK(BM_BusHostileRequests)
    ->ArgsProduct({{10000}, benchmark::CreateDenseRange(0, 10, 1)})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Six other programs each calling EntitiesForIds with a million ids (some
// 41 MB) at once, while one more program's cheap call (EntitiesForIds with
// no id) goes again and again: `trip_ms` and `trip_median_ms` are the
// longest and the middle of its round trips until all six are answered,
// `idle_trip_ms` the longest over a second before; `held_ms` and the rest
// are the main thread's turns as in BM_BusHostileRequests, and
// `rss_growth_MB` what the process holds once its memory has settled more
// than before the first run.
void BM_BusRoundTripBesideLargeMessages(benchmark::State &state)
{
    BusRig rig(state.range(0));
    if (!rig.isServing()) {
        state.SkipWithError("the test desktop's session bus is not available");
        return;
    }
    constexpr int senderCount = 6;
    const long before = settledResidentKilobytes();
    std::vector<double> idleTrips;
    std::vector<double> trips;
    TurnFigures served;
    double largestGrowth = std::numeric_limits<double>::lowest();
    for (auto _ : state) {
        std::vector<std::unique_ptr<BusRequestSender>> senders;
        for (int i = 0; i < senderCount; ++i) {
            senders.push_back(
                std::make_unique<BusRequestSender>(QStringList {QStringLiteral("entities_for_a_million_ids")}));
            if (!senders.back()->waitUntilReady()) {
                state.SkipWithError("the sender did not run");
                return;
            }
        }
        for (QElapsedTimer idling; !idling.isValid() || idling.elapsed() < 1000;) {
            if (!idling.isValid())
                idling.start();
            idleTrips.push_back(rig.entitiesForNoIdMilliseconds());
        }
        MainThreadTurns turns;
        for (const auto &sender : senders)
            sender->go();
        while (std::any_of(senders.cbegin(), senders.cend(), [](const auto &sender) { return !sender->isDone(); }))
            trips.push_back(rig.entitiesForNoIdMilliseconds());
        turns.endTurn();
        served.add(turns);
        senders.clear();
        const double growth = double(settledResidentKilobytes() - before) / 1024;
        largestGrowth = std::max(largestGrowth, growth);
    }
    state.counters["trip_ms"] = RunFigures::percentile(trips, 1);
    state.counters["trip_median_ms"] = RunFigures::percentile(trips, 0.5);
    state.counters["idle_trip_ms"] = RunFigures::percentile(idleTrips, 1);
    state.counters["rss_growth_MB"] = largestGrowth;
    served.report(state, "");
}
BENCHMARK(BM_BusRoundTripBesideLargeMessages)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
