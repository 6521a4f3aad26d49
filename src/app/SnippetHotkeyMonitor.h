#pragma once

#include "app/HotkeyClock.h"
#include "app/HotkeyCollisionRegistry.h"
#include "model/Snippet.h"
#include "platform/HotkeyGrabber.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

class AccessibilityService;
class NotificationBus;
class SnippetStore;

// The snippets' own global shortcuts, grabbed from the desktop while
// monitoring: a press hands the snippet to the handler on the next loop turn,
// at most once per 0.2 s across all snippets. Only snippets that may expand
// are registered; the set follows every change of the library, re-grabbing
// only what changed. A combination the desktop refuses is logged with its
// snippet's abbreviation, and the others still work. While a shortcut
// recorder records, the grabs are given back.
//
// Lives on the main thread.
class SnippetHotkeyMonitor final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)

public:
    struct Collaborators
    {
        HotkeyGrabber &grabber;
        HotkeyCollisionRegistry &registry;
        SnippetStore &snippets;
        AccessibilityService &accessibility;
        NotificationBus &notifications;
        HotkeyClock clock = hotkeyClockNow;
    };
    using Handler = std::function<void(const Snippet &snippet)>;

    static constexpr std::chrono::milliseconds debounceInterval {200};

    explicit SnippetHotkeyMonitor(Collaborators collaborators, QObject *parent = nullptr);
    ~SnippetHotkeyMonitor() override;

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_isMonitoring; }

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QHash<QUuid, SnippetHotkey> &registeredHotkeys() const { return m_registeredHotkeys; }
    void rebuildRegisteredHotkeys();

    // The snippet a press of the combination belongs to, if any.
    std::optional<QUuid> matchingSnippetId(quint16 keyCode, quint64 flags) const;
    // Debounces, then hands the snippet over on the next loop turn.
    void trigger(const QUuid &snippetId);

signals:
    void isMonitoringChanged(bool isMonitoring);

private:
    bool holdsGrabs() const;
    // Claims the combinations of the registered hotkeys and gives back those
    // no longer registered.
    void syncGrabs();
    void dropGrabs();
    void setMonitoring(bool monitoring);

    Collaborators m_collaborators;
    Handler m_handler;
    bool m_isMonitoring = false;
    QHash<QUuid, SnippetHotkey> m_registeredHotkeys;
    QSet<HotkeyCombination> m_grabbed;
    std::optional<std::chrono::steady_clock::time_point> m_lastHotkeyTime;
    QMetaObject::Connection m_snippetsChanged;
};
