// The typed-abbreviation road end to end on the test desktop: xdotool types
// ";sig" into the typing target, the key tap, the monitor and the detector
// see it, and the text inserter replaces it, while another program owns a
// text and HTML clipboard. Measures the time from the detector's decision to
// the target's report of the final text (both on the monotonic clock) and to
// the end of the restore, checks every text and clipboard, and follows the
// process's memory. Every other run types five more characters right after
// the abbreviation, which must end up after the expansion.
//
// The floor is the pauses before the paste key: 6 ms per Backspace and 10 ms.

#include "GeneratedLibrary.h"
#include "RunFigures.h"
#include "StoppedOwner.h"
#include "base/UserDefaults.h"
#include "expansion/AbbreviationDetector.h"
#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/SnippetCache.h"
#include "expansion/TextInserter.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/X11KeyEventTap.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11Pasteboard.h"
#include "storage/FileOperations.h"
#include "storage/PersistenceService.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetImageStore.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/FakeSnippetStoreFiles.h"
#include "testsupport/TypingTarget.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <future>
#include <iostream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using RunFigures::milliseconds;
using RunFigures::percentile;
using RunFigures::residentKilobytes;

const QString abbreviation = QStringLiteral(";sig");
const QString expansion = QStringLiteral("Best regards, Jane Doe");
const QString trailing = QStringLiteral("12345");
const QString field = QStringLiteral("textField");
constexpr int runs = 200;
constexpr int memoryBaselineRun = 50;
constexpr double floorMs = 6.0 * 4 + 10;

// Every part of the road that a typed expansion passes, with 1,000 snippets.
// The accessibility layer and the workspace are scripted: the target's text
// field has the focus.
class Pipeline
{
public:
    explicit Pipeline(qint64 targetProcess)
    {
        UserDefaults::setSharedFilePath(m_data.filePath(QStringLiteral("defaults.conf")));
        UserDefaults::shared().setValue(QStringLiteral("dateTimeGroupCreated"), true);
        m_queue.setMaxThreadCount(1);
        provider.trusted = true;
        provider.setRegisteredProcesses({targetProcess});
        provider.focus(FakeAccessibilityProvider::textField(1, targetProcess));
        workspace.activate(RunningApplication {QStringLiteral("target"), QStringLiteral("Target"), targetProcess});
        accessibility = std::make_unique<AccessibilityService>(provider);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, [] { return X11KeyEventTap::create(X11InputRecording::create()); });
        if (pasteboard) {
            inserter = std::make_unique<TextInserter>(
                TextInserter::Collaborators {*pasteboard, keys.get(), &workspace, nullptr, monitor.get()},
                std::make_unique<SteadyInsertionPacer>());
        }
        QList<Snippet> library = generatedLibrary(999);
        Snippet signature;
        signature.id = QUuid::createUuid();
        signature.abbreviation = abbreviation;
        signature.content = expansion;
        signature.triggerMode = TriggerMode::Immediate;
        library.append(signature);
        files.library = LoadedLibrary {library, {}, {}, false};
        versions = std::make_unique<SnippetVersionStore>(files);
        settings = std::make_unique<SettingsStore>(persistence);
        store = std::make_unique<SnippetStore>(
            SnippetStore::Collaborators {.files = files, .index = *cache, .versions = *versions});
        waitUntil([this] { return store->isHydrated() && !store->isLoading() && settings->isHydrated(); });
        detector = std::make_unique<AbbreviationDetector>(
            AbbreviationDetector::Collaborators {*store, *settings, *accessibility, workspace, *cache});
        detector->updateCurrentApp(QStringLiteral("target"));
        monitor->setOnKeyPress([this](const QString &text) { detector->handleTypedText(text); });
        monitor->setOnSpecialKey([this](KeyboardMonitor::SpecialKey key) { detector->handleSpecialKey(key); });
        monitor->startMonitoring();
    }

    bool isReady() const { return monitor->isMonitoring() && inserter && keys && store->isHydrated(); }

    QTemporaryDir m_data;
    QThreadPool m_queue;
    FakeAccessibilityProvider provider;
    FakeWorkspace workspace;
    std::unique_ptr<AccessibilityService> accessibility;
    std::shared_ptr<SnippetCache> cache = std::make_shared<SnippetCache>(&m_queue);
    FakeSnippetStoreFiles files;
    std::unique_ptr<SnippetVersionStore> versions;
    SnippetImageStore images {FileOperations::real()};
    PersistenceService persistence {images};
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SnippetStore> store;
    std::unique_ptr<AbbreviationDetector> detector;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<X11Pasteboard> pasteboard = X11Pasteboard::create();
    std::unique_ptr<X11KeySynthesizer> keys = X11KeySynthesizer::create();
    std::unique_ptr<TextInserter> inserter;
};

// Whether the pipeline listens with the target's field focused; the
// benchmark is skipped when not.
bool readyOnTheDesktop(benchmark::State &state, const Pipeline &pipeline, TypingTarget &target)
{
    if (pipeline.isReady() && target.focus(field))
        return true;
    state.SkipWithError("the pipeline could not start on the test desktop");
    return false;
}

// What another program reads from the clipboard in that type; the event
// loop runs meanwhile, since this program may be the owner.
QByteArray readClipboard(const DesktopSession &session, const QString &type)
{
    QProcess xclip;
    xclip.setProcessEnvironment(session.environment());
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; });
    return xclip.readAllStandardOutput();
}

void BM_TypedExpansionOnTheDesktop(benchmark::State &state)
{
    DesktopSession &session = DesktopSession::shared();
    // Another program owns the clipboard before each run.
    TypingTarget owner(session);
    TypingTarget target(session);
    if (!owner.startFailure().isEmpty() || !target.startFailure().isEmpty()) {
        state.SkipWithError("the typing target did not start");
        return;
    }
    Pipeline pipeline(target.processId());
    if (!readyOnTheDesktop(state, pipeline, target))
        return;
    std::optional<Clock::time_point> decidedAt;
    std::future<Clock::time_point> restoredAt;
    pipeline.detector->setOnAbbreviationDetected(
        [&](const Snippet &snippet, const QString &typed, const QStringList &, const QString &) {
            decidedAt = Clock::now();
            pipeline.inserter->noteDecision();
            restoredAt = std::async(std::launch::async, [&pipeline, typed, content = snippet.content] {
                pipeline.inserter->insertTextSegments({typed, false, {content}, {}, {}});
                return Clock::now();
            });
        });

    std::vector<double> latencies;
    std::vector<double> restores;
    int exact = 0;
    int restored = 0;
    long memoryAtBaseline = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const bool typesOn = run % 2 == 1;
            target.setText(field, QString());
            owner.command(QStringLiteral("copy text"));
            const QByteArray ownersText = readClipboard(session, QStringLiteral("text/plain"));
            const QByteArray ownersHtml = readClipboard(session, QStringLiteral("text/html"));
            decidedAt.reset();
            const QString expected = typesOn ? expansion + trailing : expansion;
            QProcess xdotool;
            xdotool.setProcessEnvironment(session.environment());
            xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"),
                    typesOn ? abbreviation + trailing : abbreviation});
            const bool arrived = waitUntil(
                [&] {
                    return decidedAt && restoredAt.valid() && restoredAt.wait_for(0s) == std::future_status::ready
                        && target.text(field) == expected && xdotool.state() == QProcess::NotRunning;
                },
                5s);
            if (!decidedAt || !restoredAt.valid()) {
                state.SkipWithError("the detector did not decide");
                return;
            }
            const Clock::time_point restoreEnd = restoredAt.get();
            if (arrived)
                ++exact;
            else
                std::cerr << "run " << run << " ended with " << target.text(field).toStdString() << '\n';
            if (!typesOn) {
                latencies.push_back(milliseconds(target.textChangedAt(field) - *decidedAt));
                restores.push_back(milliseconds(restoreEnd - *decidedAt));
            }
            if (readClipboard(session, QStringLiteral("text/plain")) == ownersText
                && readClipboard(session, QStringLiteral("text/html")) == ownersHtml && !ownersHtml.isEmpty())
                ++restored;
            if (run + 1 == memoryBaselineRun)
                memoryAtBaseline = residentKilobytes();
        }
    }
    const long memory = residentKilobytes();
    state.counters["floor_ms"] = floorMs;
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["restore_p50_ms"] = percentile(restores, 0.5);
    state.counters["exact"] = exact;
    state.counters["restored"] = restored;
    state.counters["rss_MB"] = double(memory) / 1024;
    state.counters["rss_growth_from_run_50_kB"] = double(memory - memoryAtBaseline);
}
BENCHMARK(BM_TypedExpansionOnTheDesktop)->Iterations(1)->Unit(benchmark::kMillisecond);

// The main thread's longest turn while expansions run with stopped owners of
// both selections, each run with owners anew (the first run leaves its
// expansion on the clipboard, as nothing could be read to put back): the
// snapshot waits for them off the main thread.
void BM_MainThreadTurnsWithStoppedSelectionOwners(benchmark::State &state)
{
    constexpr int stoppedRuns = 20;
    DesktopSession &session = DesktopSession::shared();
    TypingTarget target(session);
    if (!target.startFailure().isEmpty()) {
        state.SkipWithError("the typing target did not start");
        return;
    }
    Pipeline pipeline(target.processId());
    if (!readyOnTheDesktop(state, pipeline, target))
        return;
    std::future<void> inserted;
    pipeline.detector->setOnAbbreviationDetected(
        [&](const Snippet &snippet, const QString &typed, const QStringList &, const QString &) {
            pipeline.inserter->noteDecision();
            inserted = std::async(std::launch::async, [&pipeline, typed, content = snippet.content] {
                pipeline.inserter->insertTextSegments({typed, false, {content}, {}, {}});
            });
        });
    QProcess xdotool;
    xdotool.setProcessEnvironment(session.environment());
    // Measured from the first key to the end of the insertion.
    measureTurnsBesideStoppedOwners(
        state, stoppedRuns,
        [&] {
            target.setText(field, QString());
            inserted = {};
        },
        [&] {
            xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), abbreviation});
            return waitUntil(
                [&] {
                    return inserted.valid() && inserted.wait_for(0s) == std::future_status::ready
                        && target.text(field) == expansion;
                },
                5s);
        },
        [&] {
            waitUntil([&] { return xdotool.state() == QProcess::NotRunning; });
            if (inserted.valid())
                inserted.wait();
        });
}
BENCHMARK(BM_MainThreadTurnsWithStoppedSelectionOwners)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
