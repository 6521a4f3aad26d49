// The application's services on the test desktop, run by openbox, with every
// Linux back end and a library of 10,000 generated snippets plus ";sig"
// (immediate). Four figures:
// - latency: the bench types ";si" with xdotool, then sends the last "g"
//   through XTest and stamps the flush; the typing target stamps its report of
//   the expanded text on the same monotonic clock. p50, p95 and exactness
//   over 200 runs; beside it, from the "g" to the paste key, both on the X
//   server's clock (a recording of the bench's own), which leaves the
//   target's fetch of the paste and its redraw out. A second row spaces
//   the expansions 0.8 s apart, as a person's next one may come, and gives
//   the first one's figures beside the later ones';
// - this process's CPU time while xdotool types 1,000 keys that match nothing
//   into a terminal (which reports nothing back, so the bench's own reading
//   stays out of the figure), beside the CPU time of three idle seconds
//   once the runs' uses are saved;
// - VmRSS after loading and the runs, and the part of it that is this
//   process's own (RssAnon: without the pages of shared libraries);
// - the main thread's longest turn while ";sig", and ";clip" whose
//   {{clipboard}} has nothing to read, are typed at 40 ms a key with stopped
//   owners of both selections;
// - the main thread's longest turn while ";sig" is typed at 40 ms a key
//   into the typing target stopped, as a stalled application on the
//   accessibility bus is, until the expansion has ended.
//
// The floor is the inserter's pauses from the last key to the paste key-down:
// per Backspace 5 ms held and 1 ms after, 5 ms after the Backspaces and 5 ms
// before the paste key.

#include "GeneratedLibrary.h"
#include "LinuxBackends.h"
#include "MainThreadTurns.h"
#include "RunFigures.h"
#include "StoppedOwner.h"
#include "app/ApplicationServices.h"
#include "e2e/enginehost/StartExpansion.h"
#include "expansion/AccessibilityService.h"
#include "model/AppSettings.h"
#include "platform/linux/X11InputRecording.h"
#include "storage/PersistenceService.h"
#include "storage/SnippetStore.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"
#include "testsupport/VisibleWindows.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include <signal.h>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "OpenboxDesktop.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using RunFigures::milliseconds;
using RunFigures::percentile;
using RunFigures::privateResidentMegabytes;
using RunFigures::residentMegabytes;

const QString abbreviation = QStringLiteral(";sig");
const QString expansion = QStringLiteral("Best regards, Jane Doe");
const QString field = QStringLiteral("textField");
constexpr int generatedSnippets = 10'000;
constexpr int runs = 200;
constexpr int pacedRuns = 30;
constexpr int idleKeys = 1'000;
constexpr double floorMs = 4 * (5 + 1) + 5 + 5;

double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

QList<Snippet> benchLibrary()
{
    QList<Snippet> library = generatedLibrary(generatedSnippets);
    Snippet signature;
    signature.id = QUuid::createUuid();
    signature.abbreviation = abbreviation;
    signature.content = expansion;
    signature.triggerMode = TriggerMode::Immediate;
    signature.createdAt = library.constFirst().createdAt;
    signature.modifiedAt = signature.createdAt;
    library.append(signature);
    return library;
}

// Runs a desktop tool to its end without polling, so that waiting for it
// costs this process no CPU time.
bool runTool(const DesktopSession &session, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(session.environment());
    QEventLoop finished;
    QObject::connect(&tool, &QProcess::finished, &finished, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &finished, &QEventLoop::quit);
    tool.start(program, arguments);
    if (tool.state() != QProcess::NotRunning)
        finished.exec();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Presses and releases one key through XTest; the time the server has it.
Clock::time_point sendKey(Display *display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return Clock::now();
}

// The X server's time of every key press on the display from now on, by key
// code, in the order the server played them.
class KeyPressTimes
{
public:
    explicit KeyPressTimes(std::shared_ptr<X11InputRecording> recording)
        : m_recording(std::move(recording))
        , m_listening(m_recording
              && m_recording->listen(this, [this](const X11InputRecording::WireEvent &press) { take(press); }))
    { }
    ~KeyPressTimes()
    {
        if (m_listening)
            m_recording->stopListening(this);
    }
    KeyPressTimes(const KeyPressTimes &) = delete;
    KeyPressTimes &operator=(const KeyPressTimes &) = delete;

    bool isListening() const { return m_listening; }
    void clear() { m_presses.clear(); }

    // Milliseconds from the first press of `from` to the next press of one
    // of `to`; none while either is missing.
    std::optional<double> between(KeyCode from, std::initializer_list<KeyCode> to) const
    {
        const auto start = std::find_if(
            m_presses.cbegin(), m_presses.cend(), [from](const Press &press) { return press.code == from; });
        if (start == m_presses.cend())
            return std::nullopt;
        const auto end = std::find_if(start, m_presses.cend(),
            [to](const Press &press) { return std::find(to.begin(), to.end(), press.code) != to.end(); });
        if (end == m_presses.cend())
            return std::nullopt;
        // The server's millisecond clock wraps; the difference does not.
        return double(quint32(end->time - start->time));
    }

private:
    struct Press
    {
        KeyCode code;
        quint32 time;
    };

    // The wire form of the event, in this client's byte order: its type, the
    // key code, and the server's time at offset 4.
    void take(const X11InputRecording::WireEvent &event)
    {
        if ((event[0] & 0x7F) != KeyPress)
            return;
        quint32 time = 0;
        std::memcpy(&time, event.data() + 4, sizeof time);
        m_presses.push_back({KeyCode(event[1]), time});
    }

    std::shared_ptr<X11InputRecording> m_recording;
    std::vector<Press> m_presses;
    bool m_listening;
};

// Lets the event loop run until the time.
void runEventLoopUntil(Clock::time_point until)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0)
        return;
    QEventLoop waiting;
    QTimer::singleShot(left, &waiting, &QEventLoop::quit);
    waiting.exec();
}

bool focusIsIn(ApplicationServices &services, qint64 processId)
{
    const std::optional<AccessibleElement> focused = services.accessibility().focusedElement();
    return focused && focused->processId() == processId && focused->role() == u"text";
}

// The application's services with every Linux back end, over the library,
// and the typing target, its field focused as the services see it, on the
// test desktop run by openbox.
struct DesktopApplication
{
    std::unique_ptr<OpenboxDesktop> desktop;
    std::unique_ptr<ApplicationServices> services;
    std::unique_ptr<TypingTarget> target;
};

// None, the benchmark skipped with the reason, where something did not start.
std::unique_ptr<DesktopApplication> startApplication(benchmark::State &state, const QList<Snippet> &library)
{
    DesktopSession &session = DesktopSession::shared();
    auto application = std::make_unique<DesktopApplication>();
    application->desktop = std::make_unique<OpenboxDesktop>(session);
    if (!application->desktop->isRunningOrSkip(state))
        return nullptr;
    {
        PersistenceService files;
        if (files.saveSnippets(library) || files.saveSettings(AppSettings {})) {
            state.SkipWithError("the library could not be written");
            return nullptr;
        }
    }
    PlatformBackends backends = linuxBackends();
    AccessibilityProvider &provider = *backends.accessibility;
    application->services = std::make_unique<ApplicationServices>(std::move(backends));
    ApplicationServices &services = *application->services;
    startExpansion(services, provider);
    // Started after the services switched the desktop's accessibility on, so
    // that the target joins the accessibility bus from its start.
    application->target = std::make_unique<TypingTarget>(session);
    TypingTarget &target = *application->target;
    if (!target.startFailure().isEmpty()
        || !runTool(session, QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target.windowId())})) {
        state.SkipWithError("the typing target did not start");
        return nullptr;
    }
    const bool focused = waitUntil(
        [&] {
            target.focus(QStringLiteral("window"));
            target.focus(field);
            return waitUntil([&] { return focusIsIn(services, target.processId()); }, 2s);
        },
        30s);
    if (!focused) {
        state.SkipWithError("the services never saw the target's field");
        return nullptr;
    }
    if (services.snippetStore().snippets().size() < library.size()) {
        state.SkipWithError("the library did not load");
        return nullptr;
    }
    return application;
}

// range(0): from one run's last key to the next one's, or 0 for as soon as
// the run before has ended.
void BM_TypedExpansionThroughTheApplication(benchmark::State &state)
{
    const std::chrono::milliseconds pace(state.range(0));
    const int runCount = pace.count() > 0 ? pacedRuns : runs;
    DesktopSession &session = DesktopSession::shared();
    const std::unique_ptr<DesktopApplication> application = startApplication(state, benchLibrary());
    if (!application)
        return;
    Display *display = application->desktop->display();
    ApplicationServices &services = *application->services;
    TypingTarget &target = *application->target;

    KeyPressTimes presses(X11InputRecording::create());
    if (!presses.isListening()) {
        state.SkipWithError("the display's keys cannot be recorded");
        return;
    }
    const KeyCode lastKey = XKeysymToKeycode(display, XK_g);
    const std::initializer_list<KeyCode> pasteKeys {
        XKeysymToKeycode(display, XK_v), XKeysymToKeycode(display, XK_Insert)};
    std::vector<double> latencies;
    std::vector<double> toPasteKey;
    Clock::time_point sentAt;
    int exact = 0;
    for (auto _ : state) {
        for (int run = 0; run < runCount; ++run) {
            target.setText(field, QString());
            presses.clear();
            runTool(session, QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), abbreviation.chopped(1)});
            if (!target.waitForText(field, abbreviation.chopped(1))) {
                state.SkipWithError("the target never showed what xdotool typed");
                return;
            }
            if (run > 0)
                runEventLoopUntil(sentAt + pace);
            sentAt = sendKey(display, XK_g);
            const bool arrived = waitUntil(
                [&] { return target.text(field) == expansion && !services.engine().activeExpansionSession(); });
            if (arrived)
                ++exact;
            else
                std::cerr << "run " << run << " ended with " << target.text(field).toStdString() << '\n';
            latencies.push_back(milliseconds(target.textChangedAt(field) - sentAt));
            if (const std::optional<double> chord = presses.between(lastKey, pasteKeys))
                toPasteKey.push_back(*chord);
        }
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["paste_key_p50_ms"] = percentile(toPasteKey, 0.5);
    state.counters["paste_key_p95_ms"] = percentile(toPasteKey, 0.95);
    state.counters["paste_key_runs"] = double(toPasteKey.size());
    state.counters["exact_percent"] = 100.0 * exact / runCount;
    state.counters["first_ms"] = latencies.front();
    state.counters["later_p50_ms"] = percentile(std::vector<double>(latencies.begin() + 1, latencies.end()), 0.5);
    // The runs' uses are saved half a second after the last one.
    bool usesSaved = false;
    QObject::connect(&services.snippetStore(), &SnippetStore::filesSaved, [&usesSaved] { usesSaved = true; });

    // The keys go to a terminal that discards them.
    QProcess xterm;
    xterm.setProcessEnvironment(session.environment());
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("cat > /dev/null")});
    runTool(session, QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
            QString::number(waitForVisibleWindow(WindowTrait::Class, QStringLiteral("XTerm")))});
    QString idleText;
    while (idleText.size() < idleKeys)
        idleText += QStringLiteral("lorem ipsum dolor sit amet ");
    idleText.truncate(idleKeys);
    // The save of the uses, and the memory it frees given back, stay out of
    // what three quiet seconds cost.
    waitUntil([&] { return usesSaved; });
    runTool(session, QStringLiteral("sleep"), {QStringLiteral("1")});
    const double idleBefore = processCpuMs();
    runTool(session, QStringLiteral("sleep"), {QStringLiteral("3")});
    state.counters["cpu_ms_idle_3s"] = processCpuMs() - idleBefore;
    const Clock::time_point typingStart = Clock::now();
    const double cpuBefore = processCpuMs();
    runTool(session, QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), idleText});
    state.counters["cpu_ms_per_1000_keys"] = processCpuMs() - cpuBefore;
    state.counters["typing_wall_ms"] = milliseconds(Clock::now() - typingStart);
    xterm.kill();
    xterm.waitForFinished();

    state.counters["rss_MB"] = residentMegabytes();
    state.counters["rss_private_MB"] = privateResidentMegabytes();
}
BENCHMARK(BM_TypedExpansionThroughTheApplication)
    ->ArgName("paceMs")
    ->Arg(0)
    ->Arg(800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The main thread's longest turn (wall and its own CPU time) from the first
// key of an abbreviation typed at 40 ms a key until the expansion has landed,
// with stopped owners of both selections, anew for each of 20 runs; range(0)
// 0: ";sig", whose text does not use the clipboard, 1: ";clip", whose
// {{clipboard}} finds nothing to read. Exact: the field holds the expansion
// and the engine's session has ended.
void BM_MainThreadTurnsWithAStoppedClipboardOwner(benchmark::State &state)
{
    constexpr int stoppedRuns = 20;
    const bool usesClipboard = state.range(0) == 1;
    const QString typed = usesClipboard ? QStringLiteral(";clip") : abbreviation;
    const QString expected = usesClipboard ? QStringLiteral("Pasted: ") : expansion;
    QList<Snippet> library = benchLibrary();
    Snippet clip = library.constLast();
    clip.id = QUuid::createUuid();
    clip.abbreviation = QStringLiteral(";clip");
    clip.content = QStringLiteral("Pasted: {{clipboard}}");
    library.append(clip);
    DesktopSession &session = DesktopSession::shared();
    const std::unique_ptr<DesktopApplication> application = startApplication(state, library);
    if (!application)
        return;
    ApplicationServices &services = *application->services;
    TypingTarget &target = *application->target;
    measureTurnsBesideStoppedOwners(
        state, stoppedRuns, [&] { target.setText(field, QString()); },
        [&] {
            runTool(session, QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), typed});
            const bool landed = waitUntil(
                [&] { return target.text(field) == expected && !services.engine().activeExpansionSession(); }, 10s);
            if (!landed)
                std::cerr << "a run ended with " << target.text(field).toStdString() << '\n';
            return landed;
        });
}
BENCHMARK(BM_MainThreadTurnsWithAStoppedClipboardOwner)
    ->ArgName("usesClipboard")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The main thread's longest turn (wall, wall less its waits for a CPU, and
// its own CPU time) from the first key of ";sig", typed at 40 ms a key into
// the typing target stopped from before that key until 1.5 s after the
// last, until the expansion has ended, for each of 10 runs: the target
// answers none of the expansion's questions to its elements meanwhile.
// Landed: the field holds the expansion once the target goes on (it may have
// been copied instead).
void BM_MainThreadTurnsIntoAStalledApplication(benchmark::State &state)
{
    constexpr int stalledRuns = 10;
    DesktopSession &session = DesktopSession::shared();
    const std::unique_ptr<DesktopApplication> application = startApplication(state, benchLibrary());
    if (!application)
        return;
    ApplicationServices &services = *application->services;
    TypingTarget &target = *application->target;
    const auto stalled = pid_t(target.processId());
    double longestWall = 0;
    double longestCpu = 0;
    double longestLessWait = 0;
    int landed = 0;
    for (auto _ : state) {
        for (int run = 0; run < stalledRuns; ++run) {
            target.setText(field, QString());
            {
                // The event loop sleeps between turns: libatspi's events come
                // in. A loaded machine's waits for a CPU are told apart.
                MainThreadTurns turns(1ms, MainThreadTurns::SchedulerWait::Subtracted);
                ::kill(stalled, SIGSTOP);
                runTool(session, QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), abbreviation});
                QEventLoop stall;
                QTimer::singleShot(1500ms, &stall, &QEventLoop::quit);
                stall.exec();
                ::kill(stalled, SIGCONT);
                waitUntil([&] { return !services.engine().activeExpansionSession(); }, 10s);
                turns.endTurn();
                longestWall = std::max(longestWall, turns.longestWallMilliseconds());
                longestCpu = std::max(longestCpu, turns.longestCpuMilliseconds());
                longestLessWait = std::max(longestLessWait, turns.longestLessSchedulerWaitMilliseconds());
            }
            if (waitUntil([&] { return target.text(field) == expansion; }, 5s))
                ++landed;
        }
    }
    state.counters["longest_turn_ms"] = longestWall;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["longest_turn_less_cpu_wait_ms"] = longestLessWait;
    state.counters["landed"] = landed;
    state.counters["runs"] = stalledRuns;
}
BENCHMARK(BM_MainThreadTurnsIntoAStalledApplication)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
