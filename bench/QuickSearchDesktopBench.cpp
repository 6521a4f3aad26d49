// Quick Search's shortcut on the test desktop, run by openbox, over the
// application's services and every Linux back end, with the typing target as
// the application the user works in. Each run sends Super+Shift+T through
// XTest and stamps the flush; the panel counts as shown once it holds the
// keyboard focus, which the window manager gives it only after activating it.
// Escape then hands the target its focus back. The first run warms the
// panel up and is not counted: p50 and p95 of the rest.

#include "LinuxBackends.h"
#include "RunFigures.h"
#include "app/ApplicationServices.h"
#include "app/HotkeyCollisionRegistry.h"
#include "app/HotkeyMonitor.h"
#include "e2e/enginehost/StartExpansion.h"
#include "platform/linux/X11HotkeyGrabber.h"
#include "testsupport/DesktopSession.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/TypingTarget.h"
#include "ui/panels/FloatingPanel.h"
#include "ui/panels/QuickSearchWindowController.h"

#include <QGuiApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "OpenboxDesktop.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using RunFigures::milliseconds;
using RunFigures::percentile;

constexpr int runs = 51;

// Presses the keys in order and releases them in reverse through XTest; the
// time the server has them all.
Clock::time_point sendChord(Display *display, std::initializer_list<KeySym> symbols)
{
    for (const KeySym symbol : symbols)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), True, CurrentTime);
    for (auto symbol = std::rbegin(symbols); symbol != std::rend(symbols); ++symbol)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *symbol), False, CurrentTime);
    XFlush(display);
    return Clock::now();
}

void BM_ShortcutPressToQuickSearchShown(benchmark::State &state)
{
    DesktopSession &session = DesktopSession::shared();
    const OpenboxDesktop desktop(session);
    if (!desktop.isRunningOrSkip(state))
        return;
    Display *display = desktop.display();
    const std::unique_ptr<X11HotkeyGrabber> grabber = X11HotkeyGrabber::create();
    PlatformBackends backends = linuxBackends();
    AccessibilityProvider &provider = *backends.accessibility;
    ApplicationServices services(std::move(backends));
    startExpansion(services, provider);
    TypingTarget target(session);
    if (!grabber || !target.startFailure().isEmpty()) {
        state.SkipWithError("the grabber or the typing target did not start");
        return;
    }

    QuickSearchWindowController controller(QuickSearchWindowController::Collaborators {services.snippetStore(),
        services.accessibility(), services.workspace(), [](Snippet) -> QCoro::Task<> { co_return; }});
    HotkeyMonitor monitor(HotkeyMonitor::Collaborators {
        *grabber, HotkeyCollisionRegistry::shared(), services.settingsStore(), services.accessibility()});
    monitor.setHandler([&controller] { controller.show(); });
    monitor.startMonitoring();
    if (!monitor.isMonitoring()) {
        state.SkipWithError("Super+Shift+T could not be grabbed");
        return;
    }
    const auto panelHasFocus = [&controller] {
        return controller.panel() && QGuiApplication::focusWindow()
            && QGuiApplication::focusWindow() == controller.panel()->windowHandle();
    };
    // Stamped as the focus arrives, not when a poll notices it.
    Clock::time_point shownAt;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &controller, [&](QWindow *) {
        if (panelHasFocus())
            shownAt = Clock::now();
    });

    std::vector<double> latencies;
    Clock::time_point lastPress;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            target.focus(QStringLiteral("textField"));
            if (!waitUntil([&] { return activeWindow(display) == target.windowId(); })) {
                state.SkipWithError("the typing target did not become active");
                return;
            }
            // Presses closer together than the monitor's debounce are one.
            waitUntil([&] { return Clock::now() - lastPress > HotkeyMonitor::debounceInterval + 50ms; });
            shownAt = {};
            lastPress = sendChord(display, {XK_Super_L, XK_Shift_L, XK_t});
            if (!waitUntil([&] { return shownAt != Clock::time_point {}; })) {
                state.SkipWithError("the panel never took the focus");
                return;
            }
            if (run > 0)
                latencies.push_back(milliseconds(shownAt - lastPress));
            sendChord(display, {XK_Escape});
            waitUntil([&] { return !panelHasFocus() && !controller.panel()->isVisible(); });
        }
    }
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_ShortcutPressToQuickSearchShown)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
