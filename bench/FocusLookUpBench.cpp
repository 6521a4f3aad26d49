// The look-up of a frontmost application's focused element, in a window of
// about 5,000 accessible elements on the test desktop under openbox: the
// typing target (Qt, whose bridge offers no focused-state query, so its last
// announced focus is checked), a zenity list of 5,000 rows (GTK, the
// collection query) and, where Chromium is installed, a page of 5,000 links
// with the focus in the field after them. Target: p95 at most 50 ms.
//
// Beside them, GNOME Text Editor (GTK 4) opened on the desktop: its window
// announces no focus and offers no query, so it is walked while the main
// thread goes on; the row reports the main thread's longest turn from the
// opening until the field is found, and when it was. Target: at most 50 ms.
// On a loaded machine the longest turn is mostly the thread's wait for a
// CPU; the row also reports the longest turn less that wait.

#include "MainThreadTurns.h"
#include "RunFigures.h"
#include "platform/linux/AtspiAccessibilityProvider.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"

#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

// Xlib's macros clash with Qt's names: the desktop, which brings X11, comes last.
#include "OpenboxDesktop.h"

namespace {

using RunFigures::milliseconds;
using RunFigures::percentile;

constexpr int runs = 200;
constexpr int elements = 5000;

// The provider with the desktop's accessibility turned on; none when it did
// not come on.
std::unique_ptr<AtspiAccessibilityProvider> trustedProvider()
{
    auto provider = std::make_unique<AtspiAccessibilityProvider>();
    bool answered = false;
    QObject::connect(provider.get(), &AccessibilityProvider::trustMayHaveChanged, [&answered] { answered = true; });
    provider->requestTrust();
    if (!waitUntil([&] { return answered && provider->isTrusted(); }))
        return nullptr;
    return provider;
}

// Looks the process's focus up `runs` times once `ready` holds, and reports
// the times and how often something was found.
void measureLookUps(
    benchmark::State &state, AtspiAccessibilityProvider &provider, qint64 processId, const std::function<bool()> &ready)
{
    if (!waitUntil([&] { return provider.isRegisteredProcess(processId) && ready(); }, std::chrono::seconds(60))) {
        state.SkipWithError("the application never showed its focus on the accessibility bus");
        return;
    }
    std::vector<double> times;
    int found = 0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const std::optional<AccessibleElement> element = provider.lookUpFocusedElement(processId).element;
            times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
            found += element.has_value();
        }
    }
    state.counters["p50_ms"] = percentile(times, 0.5);
    state.counters["p95_ms"] = percentile(times, 0.95);
    state.counters["max_ms"] = percentile(times, 1.0);
    state.counters["found"] = found;
    state.counters["runs"] = runs;
}

bool focusIsKnown(const AtspiAccessibilityProvider &provider, qint64 processId)
{
    return provider.knownFocusOf(processId).has_value();
}

void BM_QtWindowOf5000Elements(benchmark::State &state)
{
    const DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    const std::unique_ptr<AtspiAccessibilityProvider> provider = trustedProvider();
    TypingTarget target(session);
    if (!provider || !target.startFailure().isEmpty() || !target.command(QStringLiteral("crowd %1").arg(elements))
        || !target.focus(QStringLiteral("editor"))) {
        state.SkipWithError("the typing target did not start with its crowd");
        return;
    }
    measureLookUps(state, *provider, target.processId(), [&] {
        // The target joins the bus in the background: focus moves until seen.
        target.focus(QStringLiteral("window"));
        target.focus(QStringLiteral("editor"));
        return waitUntil([&] { return focusIsKnown(*provider, target.processId()); }, std::chrono::seconds(2));
    });
}
BENCHMARK(BM_QtWindowOf5000Elements)->Iterations(1)->Unit(benchmark::kMillisecond);

// A program of another toolkit, started with arguments, on the desktop.
class ForeignProgram
{
public:
    ForeignProgram(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = DesktopSession::shared().environment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~ForeignProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    ForeignProgram(const ForeignProgram &) = delete;
    ForeignProgram &operator=(const ForeignProgram &) = delete;

    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// Runs `measure` with the program's path and a provider trusted on the
// desktop; skipped where the program is not installed.
void onDesktopWith(benchmark::State &state, const QString &program,
    const std::function<void(const QString &path, AtspiAccessibilityProvider &provider)> &measure)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        state.SkipWithError((program + QStringLiteral(" is not installed")).toUtf8().constData());
        return;
    }
    const DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    const std::unique_ptr<AtspiAccessibilityProvider> provider = trustedProvider();
    if (!provider) {
        state.SkipWithError("accessibility did not turn on");
        return;
    }
    measure(path, *provider);
}

// Measures the look-ups in a program of another toolkit, started with the
// arguments.
void measureForeignProgram(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    onDesktopWith(state, program, [&](const QString &path, AtspiAccessibilityProvider &provider) {
        const ForeignProgram started(path, arguments);
        measureLookUps(state, provider, started.processId(),
            [&] { return provider.lookUpFocusedElement(started.processId()).element.has_value(); });
    });
}

void BM_GtkListOf5000Rows(benchmark::State &state)
{
    QStringList arguments {QStringLiteral("--list"), QStringLiteral("--column=Row")};
    for (int row = 0; row < elements; ++row)
        arguments << QStringLiteral("row %1").arg(row);
    measureForeignProgram(state, QStringLiteral("zenity"), arguments);
}
BENCHMARK(BM_GtkListOf5000Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Gtk4EditorJustActivated(benchmark::State &state)
{
    onDesktopWith(
        state, QStringLiteral("gnome-text-editor"), [&](const QString &path, AtspiAccessibilityProvider &provider) {
            for (auto _ : state) {
                // A fresh profile: no draft or session of an earlier run comes back.
                const QTemporaryDir profile;
                QProcessEnvironment environment = DesktopSession::shared().environment();
                for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
                    environment.insert(QString::fromLatin1(folder), profile.filePath(QString::fromLatin1(folder)));
                environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
                const auto start = std::chrono::steady_clock::now();
                const ForeignProgram editor(
                    path, {QStringLiteral("--standalone"), QStringLiteral("--new-window")}, environment);
                // From the launch on, which waits for the editor's exec and
                // is the benchmark's own work; a millisecond apart, since the
                // walk waits for libatspi's events.
                MainThreadTurns turns(std::chrono::milliseconds(1), MainThreadTurns::SchedulerWait::Subtracted);
                const bool found
                    = waitUntil([&] { return focusIsKnown(provider, editor.processId()); }, std::chrono::seconds(60));
                state.counters["found_after_ms"] = milliseconds(std::chrono::steady_clock::now() - start);
                state.counters["found"] = found;
                // The walk may still take a slice after the focus was announced.
                QEventLoop settling;
                QTimer::singleShot(500, &settling, &QEventLoop::quit);
                settling.exec();
                state.counters["held_ms"] = turns.longestWallMilliseconds();
                state.counters["held_cpu_ms"] = turns.longestCpuMilliseconds();
                state.counters["held_less_cpu_wait_ms"] = turns.longestLessSchedulerWaitMilliseconds();
                state.counters["turns_over_50ms"] = double(turns.wallTurnsOver(50));
            }
        });
}
BENCHMARK(BM_Gtk4EditorJustActivated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ChromiumPageOf5000Links(benchmark::State &state)
{
    const QTemporaryDir folder;
    QFile page(folder.filePath(QStringLiteral("links.html")));
    page.open(QIODevice::WriteOnly);
    page.write("<!doctype html><html><body>");
    for (int link = 0; link < elements; ++link)
        page.write(QByteArray("<a href='#") + QByteArray::number(link) + "'>link</a> ");
    page.write("<input id='field' autofocus></body></html>");
    page.close();
    // Started the way users start it: no accessibility switch.
    measureForeignProgram(state, QStringLiteral("chromium"),
        {QStringLiteral("--no-sandbox"), QStringLiteral("--no-first-run"), QStringLiteral("--password-store=basic"),
            QStringLiteral("--user-data-dir=") + folder.filePath(QStringLiteral("profile")), page.fileName()});
}
BENCHMARK(BM_ChromiumPageOf5000Links)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
