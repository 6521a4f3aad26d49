#pragma once

#include "app/LibraryFlush.h"

#include "platform/CloudDatabase.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyEventTap.h"
#include "platform/PointerClickMonitor.h"
#include "platform/ScriptServiceConnection.h"
#include "platform/SecretStore.h"
#include "platform/UserKeyboardHold.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AbbreviationDetector;
class AccessibilityProvider;
class AccessibilityService;
class AIService;
class ClipboardHistoryService;
class ExpansionEngine;
class FillInWindowController;
class HotkeyMonitor;
class JavaScriptRunner;
class KeyboardMonitor;
class KeySynthesizer;
class MacroEvaluator;
class OnDeviceModel;
class Pasteboard;
class QuickCreateWindowController;
class QuickSearchWindowController;
class SettingsStore;
class SnippetHotkeyMonitor;
class SnippetStore;
class SnippetStoreDiskFiles;
class SnippetVersionStore;
class SoundPlayer;
class TextInserter;
class Workspace;
class SyncService;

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
    // None: what the user types during an insertion is repaired, not held.
    std::unique_ptr<UserKeyboardHold> keyboardHold;
    std::unique_ptr<SoundPlayer> sounds;
    PointerClickMonitorFactory pointerClicks;
    ScriptServiceConnector scripts;
    std::unique_ptr<OnDeviceModel> onDeviceModel;
    // None: the desktop offers no global shortcuts in this run.
    std::unique_ptr<HotkeyGrabber> hotkeys;
    // None: sync between machines is not offered in this run.
    std::unique_ptr<CloudDatabase> cloudDatabase;
    // The keyring; none: the clipboard history is kept in memory only.
    std::unique_ptr<SecretStore> secrets;
    // The wait between periodic syncs; it should count time asleep, and it
    // ends early with false when its owner is destroyed.
    std::function<QCoro::Task<bool>(std::chrono::seconds, const QObject &owner)> syncSleep;
};

struct ApplicationOptions
{
    // How long the library stores wait after a change before they save.
    std::chrono::milliseconds saveDelay {500};

    // VERBATIX_SAVE_DELAY_MS sets the save delay: tests lengthen it to
    // quit with a save pending.
    static ApplicationOptions fromEnvironment();
};

// The services of one running program over the chosen back ends: the stores
// (which start loading at once), the expansion road, the fill-in panel and,
// with a cloud database, the sync service as the library's sync hook.
// Each service is also set as its class's shared instance. Created after the
// QApplication, on the main thread; destroyed before it.
class ApplicationServices final
{
public:
    explicit ApplicationServices(PlatformBackends backends, ApplicationOptions options = {});
    ~ApplicationServices();

    ApplicationServices(const ApplicationServices &) = delete;
    ApplicationServices &operator=(const ApplicationServices &) = delete;

    SnippetStore &snippetStore();
    SettingsStore &settingsStore();
    SnippetVersionStore &versionStore();
    AccessibilityService &accessibility();
    ExpansionEngine &engine();
    Workspace &workspace();
    // Records copies once the lifecycle starts its monitoring; paused by
    // every insertion.
    ClipboardHistoryService &clipboardHistory();
    // None without a cloud database.
    SyncService *syncService();
    // None when the backends offer none.
    CloudDatabase *cloudDatabase();
    // Quick Search, opened by its shortcut, the menus and links.
    QuickSearchWindowController &quickSearch();
    // Quick Create, opened by the menus, the tray and links.
    QuickCreateWindowController &quickCreate();
    // The two shortcut monitors; none without global shortcuts.
    HotkeyMonitor *quickSearchHotkeys();
    SnippetHotkeyMonitor *snippetHotkeys();
    Pasteboard &pasteboard();
    TextInserter &inserter();
    MacroEvaluator &evaluator();
    JavaScriptRunner &scriptRunner();

    // Asks the desktop to switch accessibility on, which watching the
    // keyboard and reading the focused field need; the first launch does
    // this in place of an onboarding window.
    void requestAccessibility();
    // The bytes of a snippet's image file; none when it has none or it cannot be read.
    std::optional<QByteArray> snippetImage(const QUuid &snippetId);

    // A running engine is stopped and started again, so that its keyboard
    // tap follows the accessibility grant; a paused one stays paused.
    void restartExpansion();

    // The stores' files as the shutdown writes them; a store whose load has
    // not ended or failed is left out.
    LibraryFlush libraryFlush();
    // Ends the keyring calls under way and refuses later ones, so that no
    // thread keeps the ending process waiting on the keyring.
    void abandonKeyringCalls();

private:
    void startClipboardHistory();
    void noticeClipboardTextsCopiedInstead();

    struct Private;
    std::unique_ptr<Private> d;
};
