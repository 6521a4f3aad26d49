#include "expansion/AccessibilityService.h"
#include "expansion/KeyboardMonitor.h"
#include "platform/fake/FakeAccessibilityProvider.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/linux/XkbKeyDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The key presses (evdev key codes) of a typing run as the server records
// them, each with the modifiers in effect: "hello World" with Shift held for
// the W, then Backspace.
struct RecordedKey
{
    quint32 keyCode;
    quint16 coreState = 0;
};

std::vector<RecordedKey> typingRun()
{
    const quint32 h = 43, e = 26, l = 46, o = 32, space = 65, shift = 50, w = 25, r = 27, d = 40, backspace = 22;
    const quint16 shiftHeld = 0x01;
    return {{h}, {e}, {l}, {l}, {o}, {space}, {shift}, {w, shiftHeld}, {o}, {r}, {l}, {d}, {backspace}};
}

// One recorded key event from the moment its key code is read off the X
// connection's data: decoded under the live layout, handed through the tap
// to the keyboard monitor and on to the detector, which asks for the focused
// element, served from the focus-event cache without a round trip. Reports
// the 99th percentile per event besides the mean.
void BM_RecordedKeyToDetector(benchmark::State &state)
{
    const std::unique_ptr<XkbKeyDecoder> decoder = XkbKeyDecoder::fromNames("us");
    if (!decoder) {
        state.SkipWithError("xkbcommon cannot compile the US layout");
        return;
    }
    FakeAccessibilityProvider provider;
    provider.trusted = true;
    provider.focus(FakeAccessibilityProvider::textField());
    AccessibilityService accessibility(provider);
    FakeKeyEventTapFactory taps;
    KeyboardMonitor monitor(accessibility, taps.function());
    int detectorCalls = 0;
    const auto detector = [&](const auto &) {
        const std::optional<AccessibleElement> focused = accessibility.focusedElement();
        benchmark::DoNotOptimize(AccessibilityService::isSecureTextField(focused));
        ++detectorCalls;
    };
    monitor.setOnKeyPress(detector);
    monitor.setOnSpecialKey(detector);
    monitor.startMonitoring();
    FakeKeyEventTap *tap = taps.lastTap;

    const std::vector<RecordedKey> keys = typingRun();
    std::vector<double> nanoseconds;
    nanoseconds.reserve(1 << 20);
    size_t next = 0;
    for (auto _ : state) {
        const RecordedKey &key = keys[next];
        next = (next + 1) % keys.size();
        const auto start = std::chrono::steady_clock::now();
        tap->feed(decoder->decodePress(key.keyCode, key.coreState));
        const auto end = std::chrono::steady_clock::now();
        if (nanoseconds.size() < nanoseconds.capacity())
            nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    if (!nanoseconds.empty()) {
        const auto p99 = nanoseconds.begin() + qsizetype(double(nanoseconds.size()) * 0.99);
        std::nth_element(nanoseconds.begin(), p99, nanoseconds.end());
        state.counters["p99_ns"] = *p99;
    }
    state.counters["detector_calls"] = detectorCalls;
}
BENCHMARK(BM_RecordedKeyToDetector);

} // namespace

BENCHMARK_MAIN();
