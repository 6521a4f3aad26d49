#pragma once

#include "platform/KeyEventTap.h"
#include "platform/PointerClickMonitor.h"
#include "platform/ScriptServiceConnection.h"

#include <chrono>
#include <memory>

class AbbreviationDetector;
class AccessibilityProvider;
class AccessibilityService;
class AIService;
class ExpansionEngine;
class FillInWindowController;
class JavaScriptRunner;
class KeyboardMonitor;
class KeySynthesizer;
class MacroEvaluator;
class OnDeviceModel;
class Pasteboard;
class SettingsStore;
class SnippetStore;
class SnippetStoreDiskFiles;
class SnippetVersionStore;
class SoundPlayer;
class TextInserter;
class Workspace;

// What the desktop provides, chosen once by the program's entry (or a test):
// the live X11, AT-SPI and sound back ends, or fakes.
struct PlatformBackends
{
    std::unique_ptr<AccessibilityProvider> accessibility;
    std::unique_ptr<Workspace> workspace;
    KeyEventTapFactory keyTaps;
    std::unique_ptr<Pasteboard> pasteboard;
    // None when keys cannot be synthesised: insertions then fail cleanly.
    std::unique_ptr<KeySynthesizer> keys;
    std::unique_ptr<SoundPlayer> sounds;
    PointerClickMonitorFactory pointerClicks;
    ScriptServiceConnector scripts;
    std::unique_ptr<OnDeviceModel> onDeviceModel;
};

// The services of one running program over the chosen back ends: the stores
// (which start loading at once), the expansion road and the fill-in panel.
// Each service is also set as its class's shared instance. Created after the
// QApplication, on the main thread; destroyed before it.
class ApplicationServices final
{
public:
    explicit ApplicationServices(PlatformBackends backends);
    ~ApplicationServices();

    ApplicationServices(const ApplicationServices &) = delete;
    ApplicationServices &operator=(const ApplicationServices &) = delete;

    SnippetStore &snippetStore();
    SettingsStore &settingsStore();
    AccessibilityService &accessibility();
    ExpansionEngine &engine();
    Workspace &workspace();

    // Asks the desktop to switch accessibility on, which watching the
    // keyboard and reading the focused field need; the first launch does
    // this in place of an onboarding window.
    void requestAccessibility();

    // Writes every library file now, in the shutdown order (snippets and
    // groups, settings, versions), after cancelling the pending saves. A
    // failure is logged and the next file is still written.
    void flushOnTermination();

    // After a change of the accessibility grant the keyboard tap follows
    // it: a running engine is stopped and started again, a paused one stays paused.
    static constexpr std::chrono::milliseconds grantSettleDelay {50};

private:
    struct Private;
    std::unique_ptr<Private> d;
};
