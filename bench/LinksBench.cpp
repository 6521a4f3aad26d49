#include "GeneratedLibrary.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"

#include "app/ActionsBusService.h"
#include "app/ExternalExpansion.h"
#include "app/URLSchemeHandler.h"
#include "app/VerbatixActions.h"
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
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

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
    JavaScriptRunner m_runner {m_scripts.connector(), [] { return QString(); }};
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

QDBusMessage actionCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage request = QDBusMessage::createMethodCall(ActionsBusService::serviceName, ActionsBusService::objectPath,
        QStringLiteral("com.corvenhale.Verbatix.Actions"), method);
    request.setArguments(arguments);
    return request;
}

// Sends the requests one after another from a thread of its own, as another
// program would, while the main thread serves them; returns once all are
// answered.
void sendFromAnotherThread(const QList<QDBusMessage> &requests)
{
    const QString address = DesktopSession::shared().environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QFutureWatcher<void> sending;
    QEventLoop served;
    QObject::connect(&sending, &QFutureWatcher<void>::finished, &served, &QEventLoop::quit);
    sending.setFuture(QtConcurrent::run([&] {
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("bench-burst"));
        for (const QDBusMessage &request : requests)
            client.call(request, QDBus::Block, 120000);
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-burst"));
    }));
    if (!sending.isFinished())
        served.exec();
}

struct HostileRequest
{
    const char *name;
    QDBusMessage message;
};

// Ten-megabyte texts to every outside entry point, and the longest texts
// they accept to expand, search and create.
QList<HostileRequest> hostileRequests()
{
    const QString huge(10 * 1024 * 1024, u'x');
    const QString longest(URLSchemeHandler::maxParameterLength, u'x');
    const QString longestWithArguments = longest.left(longest.size() - 2) + QStringLiteral("<a");
    return {
        {"expand_huge_abbreviation", actionCall(QStringLiteral("ExpandSnippet"), {QString(), huge, false})},
        {"expand_huge_id", actionCall(QStringLiteral("ExpandSnippet"), {huge, QString(), false})},
        {"create_huge", actionCall(QStringLiteral("CreateSnippet"), {huge, huge, huge, huge})},
        {"search_huge", actionCall(QStringLiteral("SearchSnippets"), {huge, 100})},
        {"match_huge", actionCall(QStringLiteral("EntitiesMatching"), {huge})},
        {"expand_longest", actionCall(QStringLiteral("ExpandSnippet"), {QString(), longest, false})},
        {"expand_longest_with_arguments",
            actionCall(QStringLiteral("ExpandSnippet"), {QString(), longestWithArguments, false})},
        {"search_longest", actionCall(QStringLiteral("SearchSnippets"), {longest, 100})},
        {"match_longest", actionCall(QStringLiteral("EntitiesMatching"), {longest})},
    };
}

// Hostile requests on the bus, each alone (range 1 its index) and all of
// them as one burst (range 1 past the last). `held_ms` is the longest turn
// of the main thread while it serves them (`held_cpu_ms` in its own CPU
// time); `idle_held_ms` and `idle_held_cpu_ms` are the same over two
// seconds with no request, what a busy machine alone makes a turn take;
// `rss_growth_MB` is what the process holds after the runs more than
// before them, a first run having warmed up what stays for the program's life.
void BM_BusHostileRequests(benchmark::State &state)
{
    BusRig rig(state.range(0));
    if (!rig.isServing()) {
        state.SkipWithError("the test desktop's session bus is not available");
        return;
    }
    const QList<HostileRequest> all = hostileRequests();
    QList<QDBusMessage> burst;
    if (state.range(1) < all.size()) {
        burst << all.at(state.range(1)).message;
        state.SetLabel(all.at(state.range(1)).name);
    } else {
        for (const HostileRequest &request : all)
            burst << request.message;
        state.SetLabel("burst");
    }
    sendFromAnotherThread(burst);
    double heldWall = 0;
    double heldCpu = 0;
    const long before = RunFigures::residentKilobytes();
    for (auto _ : state) {
        MainThreadTurns turns;
        sendFromAnotherThread(burst);
        turns.endTurn();
        heldWall = std::max(heldWall, turns.longestWallMilliseconds());
        heldCpu = std::max(heldCpu, turns.longestCpuMilliseconds());
    }
    state.counters["held_ms"] = heldWall;
    state.counters["held_cpu_ms"] = heldCpu;
    state.counters["rss_growth_MB"] = double(RunFigures::residentKilobytes() - before) / 1024;
    MainThreadTurns idle;
    QEventLoop idling;
    QTimer::singleShot(2000, &idling, &QEventLoop::quit);
    idling.exec();
    state.counters["idle_held_ms"] = idle.longestWallMilliseconds();
    state.counters["idle_held_cpu_ms"] = idle.longestCpuMilliseconds();
}
BENCHMARK(BM_BusHostileRequests)
    ->ArgsProduct({{10000}, benchmark::CreateDenseRange(0, 9, 1)})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
