#include "app/SnippetHotkeyMonitor.h"

#include "app/HotkeyGrabLog.h"
#include "base/NotificationBus.h"
#include "expansion/AccessibilityService.h"
#include "model/ModifierFlags.h"
#include "storage/SnippetStore.h"

#include <QTimer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcSnippetHotkeyMonitor, "SnippetHotkeyMonitor")

HotkeyCombination combinationOf(const SnippetHotkey &hotkey)
{
    return HotkeyCombination::of(hotkey.keyCode, KeyModifiers::fromInt(quint32(hotkey.modifiers)));
}

} // namespace

SnippetHotkeyMonitor::SnippetHotkeyMonitor(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    connect(&m_collaborators.grabber, &HotkeyGrabber::pressed, this,
        [this](quint16 keyCode, KeyModifiers modifiers, quint64) {
            if (const std::optional<QUuid> id = matchingSnippetId(keyCode, modifiers.toInt()))
                trigger(*id);
        });
    connect(&m_collaborators.registry, &HotkeyCollisionRegistry::recordingChanged, this, [this](bool recording) {
        if (!m_isMonitoring)
            return;
        if (recording)
            dropGrabs();
        else
            syncGrabs();
    });
}

SnippetHotkeyMonitor::~SnippetHotkeyMonitor()
{
    stopMonitoring();
}

void SnippetHotkeyMonitor::startMonitoring()
{
    if (m_isMonitoring)
        return;
    if (!m_collaborators.accessibility.isAccessibilityEnabled()) {
        qCCritical(lcSnippetHotkeyMonitor,
            "Cannot start snippet hotkey monitoring: accessibility is off in this session, or the X display lacks "
            "RECORD "
            "or XTEST");
        return;
    }
    setMonitoring(true);
    rebuildRegisteredHotkeys();
    if (!m_snippetsChanged) {
        m_snippetsChanged = m_collaborators.notifications.subscribe(Notifications::snippetsDidChange, this,
            [this](const QVariant &) { QTimer::singleShot(0, this, &SnippetHotkeyMonitor::rebuildRegisteredHotkeys); });
    }
}

void SnippetHotkeyMonitor::stopMonitoring()
{
    if (!m_isMonitoring)
        return;
    dropGrabs();
    QObject::disconnect(std::exchange(m_snippetsChanged, {}));
    setMonitoring(false);
}

void SnippetHotkeyMonitor::rebuildRegisteredHotkeys()
{
    const SnippetStore &store = m_collaborators.snippets;
    QHash<QUuid, SnippetHotkey> hotkeys;
    // Read in place: a copy of the library after every use costs more than
    // the expansion.
    for (const Snippet &snippet : store.snippets()) {
        // Only what may expand: a shortcut that would swallow its keys and
        // then insert nothing (a disabled group anywhere above) is left to
        // the other applications.
        if (!snippet.hotkey || (snippet.hotkey->modifiers & ModifierFlags::CommandControlOption) == 0
            || !store.isActive(snippet))
            continue;
        hotkeys.insert(snippet.id, *snippet.hotkey);
    }
    m_registeredHotkeys = hotkeys;
    m_collaborators.registry.updateSnippetOwners(hotkeys);
    if (holdsGrabs())
        syncGrabs();
}

bool SnippetHotkeyMonitor::holdsGrabs() const
{
    return m_isMonitoring && m_collaborators.registry.activeRecorders() == 0;
}

void SnippetHotkeyMonitor::syncGrabs()
{
    QHash<HotkeyCombination, QUuid> wanted;
    for (auto entry = m_registeredHotkeys.cbegin(); entry != m_registeredHotkeys.cend(); ++entry) {
        const HotkeyCombination combination = combinationOf(*entry);
        // The first id in sorting order names a refused combination.
        const auto named = wanted.constFind(combination);
        if (named == wanted.cend() || HotkeyCollisionRegistry::sortsBefore(entry.key(), *named))
            wanted.insert(combination, entry.key());
    }
    for (auto grabbed = m_grabbed.begin(); grabbed != m_grabbed.end();) {
        if (wanted.contains(*grabbed)) {
            ++grabbed;
            continue;
        }
        m_collaborators.grabber.release(*grabbed);
        grabbed = m_grabbed.erase(grabbed);
    }
    for (auto entry = wanted.cbegin(); entry != wanted.cend(); ++entry) {
        if (m_grabbed.contains(entry.key()))
            continue;
        if (const std::optional<HotkeyGrabFailure> failure = m_collaborators.grabber.claim(entry.key())) {
            const SnippetHotkey hotkey = m_registeredHotkeys.value(entry.value());
            const QString abbreviation
                = m_collaborators.snippets.snippet(entry.value()).value_or(Snippet {}).abbreviation;
            qCWarning(lcSnippetHotkeyMonitor).noquote()
                << QStringLiteral("The shortcut of the snippet \"%1\" cannot be used:").arg(abbreviation)
                << HotkeyGrabLog::refusal(*failure, {hotkey.keyCode, hotkey.modifiers & ModifierFlags::Meaningful});
            continue;
        }
        m_grabbed.insert(entry.key());
    }
}

void SnippetHotkeyMonitor::dropGrabs()
{
    for (const HotkeyCombination &combination : std::as_const(m_grabbed))
        m_collaborators.grabber.release(combination);
    m_grabbed.clear();
}

std::optional<QUuid> SnippetHotkeyMonitor::matchingSnippetId(quint16 keyCode, quint64 flags) const
{
    if (m_collaborators.registry.activeRecorders() > 0)
        return std::nullopt;
    std::optional<QUuid> chosen;
    for (auto entry = m_registeredHotkeys.cbegin(); entry != m_registeredHotkeys.cend(); ++entry) {
        if (entry->keyCode != keyCode || ((entry->modifiers ^ flags) & ModifierFlags::Meaningful) != 0)
            continue;
        if (!chosen || HotkeyCollisionRegistry::sortsBefore(entry.key(), *chosen))
            chosen = entry.key();
    }
    if (!chosen)
        return std::nullopt;
    const std::optional<HotkeyCollisionRegistry::Owner> owner
        = m_collaborators.registry.owner(keyCode, flags & ModifierFlags::Meaningful);
    if (!owner)
        return chosen;
    if (const QUuid *id = std::get_if<QUuid>(&*owner))
        return *id;
    // The Quick Search shortcut wins.
    return std::nullopt;
}

void SnippetHotkeyMonitor::trigger(const QUuid &snippetId)
{
    const auto now = m_collaborators.clock();
    if (m_lastHotkeyTime && now - *m_lastHotkeyTime < debounceInterval)
        return;
    m_lastHotkeyTime = now;
    QTimer::singleShot(0, this, [this, snippetId] {
        const std::optional<Snippet> snippet = m_collaborators.snippets.snippet(snippetId);
        if (snippet && !snippet->isDeleted() && m_handler)
            m_handler(*snippet);
    });
}

void SnippetHotkeyMonitor::setMonitoring(bool monitoring)
{
    if (monitoring == m_isMonitoring)
        return;
    m_isMonitoring = monitoring;
    emit isMonitoringChanged(monitoring);
}
