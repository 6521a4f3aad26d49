#pragma once

#include "app/HotkeyClock.h"
#include "app/HotkeyCollisionRegistry.h"
#include "model/KeyboardShortcut.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyEventTap.h"
#include "ui/library/GlobalShortcutGrab.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityService;
class ExpansionActivity;
class SettingsStore;

// The Quick Search shortcut of the settings (Super+Shift+T unless changed),
// grabbed from the desktop while monitoring: a press calls the handler on the
// next turn of the event loop, at most once per 0.3 s from the last accepted
// press (presses in between are swallowed all the same). While an expansion
// is under way (the keys typed before the press decided on first), the
// handler waits until it is told that the expansion has ended: the panel it
// opens would take the keyboard from under the expansion. A change of the
// setting moves the grab at once. While a shortcut recorder records, the
// grab is given back so that the recorder can receive the combination.
// A combination the desktop refuses leaves the monitor waiting, with the
// refusal to show, until a new choice is grabbed. While a recorder records,
// a combination pressed that another program holds (and so never reaches
// the recorder) is told through combinationTakenElsewhere().
//
// Lives on the main thread.
class HotkeyMonitor final : public GlobalShortcutGrab
{
    Q_OBJECT
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)

public:
    struct Collaborators
    {
        HotkeyGrabber &grabber;
        HotkeyCollisionRegistry &registry;
        SettingsStore &settings;
        AccessibilityService &accessibility;
        HotkeyClock clock = hotkeyClockNow;
        // A tap that, while a recorder records, sees the combinations that
        // another program's grab keeps from the recorder; none: they go
        // unnoticed.
        KeyEventTapFactory keyTaps {};
        // Hands over the keys typed so far, for an abbreviation they end to
        // be decided on; none: nothing is waited for.
        std::function<void()> catchUpOnTyping {};
        // Whether an expansion is under way; none: the handler never waits.
        ExpansionActivity *expansions = nullptr;
    };
    using Handler = std::function<void()>;

    static constexpr std::chrono::milliseconds debounceInterval {300};

    explicit HotkeyMonitor(Collaborators collaborators, QObject *parent = nullptr);
    ~HotkeyMonitor() override;

    // The monitor the application wires at start; none without global
    // shortcuts.
    static HotkeyMonitor *sharedIfAny();
    static void setShared(HotkeyMonitor *monitor);

    // Safe to call at any time; does nothing while monitoring. Logs and stays
    // idle without the accessibility grant; when the desktop refuses the
    // combination, it logs, tells grabRefusal() and tries again with the
    // next change of the shortcut.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_isMonitoring; }
    std::optional<QString> grabRefusal() const override { return m_grabRefusal; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Whether a press of the combination is the shortcut's and is accepted:
    // it then reaches the handler on the next loop turn. `flags` are stored
    // modifier bits.
    bool handleKeyDown(quint16 keyCode, quint64 flags);

    // The registry's signature of a shortcut: none without Control, Option
    // or Command, or for a key name without a code.
    static std::optional<HotkeySignature> signatureOf(const KeyboardShortcut &shortcut);

signals:
    void isMonitoringChanged(bool isMonitoring);

private:
    void observeSettings();
    void shortcutChanged(const KeyboardShortcut &shortcut);
    void recordingChanged(bool recording);
    void watchForCombinationsTakenElsewhere(bool watching);
    // Tries to claim the pressed combination: a refusal because another
    // program holds it is told; a claim that succeeds is given back at once.
    void checkTakenElsewhere(const KeyEvent &event);
    // Claims the shortcut's combination unless a recorder records, and
    // monitors; after a refusal (logged and kept in grabRefusal()) it is not
    // monitoring, and the registry no longer routes the combination to Quick
    // Search.
    void grab();
    // False when the desktop refuses the combination.
    bool takeGrab();
    void dropGrab();
    void setMonitoring(bool monitoring);
    void setGrabRefusal(std::optional<QString> refusal);
    void callHandlerOnceNoExpansionIsUnderway();
    void expansionActivityChanged();

    Collaborators m_collaborators;
    Handler m_handler;
    // From startMonitoring() to stopMonitoring(), whatever the desktop said.
    bool m_isWanted = false;
    bool m_isMonitoring = false;
    std::optional<QString> m_grabRefusal;
    bool m_observesSettings = false;
    KeyboardShortcut m_cachedShortcut;
    std::optional<HotkeyCombination> m_grabbed;
    std::optional<std::chrono::steady_clock::time_point> m_lastHotkeyTime;
    // Only while a recorder records.
    std::unique_ptr<KeyEventTap> m_recordingTap;
    // An accepted press waits for the end of an expansion.
    bool m_pressWaits = false;
};
