#include "app/HotkeyMonitor.h"

#include "app/ExpansionActivity.h"
#include "app/HotkeyGrabLog.h"
#include "expansion/AccessibilityService.h"
#include "model/HotkeyKeyNames.h"
#include "model/ModifierFlags.h"
#include "storage/SettingsStore.h"

#include <QTimer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcHotkeyMonitor, "HotkeyMonitor")

HotkeyMonitor *sharedMonitor = nullptr;

// Besides the four shortcut modifiers, the high flag bits must match too.
constexpr quint64 comparedBits = 0xFF1E0000;

} // namespace

HotkeyMonitor::HotkeyMonitor(Collaborators collaborators, QObject *parent)
    : GlobalShortcutGrab(parent)
    , m_collaborators(std::move(collaborators))
{
    connect(&m_collaborators.grabber, &HotkeyGrabber::pressed, this,
        [this](quint16 keyCode, KeyModifiers modifiers) { handleKeyDown(keyCode, modifiers.toInt()); });
    connect(
        &m_collaborators.registry, &HotkeyCollisionRegistry::recordingChanged, this, &HotkeyMonitor::recordingChanged);
    // Queued: the engine tells the end from within its own bookkeeping, and
    // the panel is built on a turn of its own.
    if (m_collaborators.expansions)
        connect(m_collaborators.expansions, &ExpansionActivity::underwayChanged, this,
            &HotkeyMonitor::expansionActivityChanged, Qt::QueuedConnection);
}

HotkeyMonitor::~HotkeyMonitor()
{
    stopMonitoring();
}

HotkeyMonitor *HotkeyMonitor::sharedIfAny()
{
    return sharedMonitor;
}

void HotkeyMonitor::setShared(HotkeyMonitor *monitor)
{
    sharedMonitor = monitor;
}

std::optional<HotkeySignature> HotkeyMonitor::signatureOf(const KeyboardShortcut &shortcut)
{
    if ((shortcut.modifiers & ModifierFlags::CommandControlOption) == 0)
        return std::nullopt;
    const std::optional<quint16> keyCode = HotkeyKeyNames::keyCode(shortcut.key);
    if (!keyCode)
        return std::nullopt;
    return HotkeySignature {*keyCode, shortcut.modifiers & ModifierFlags::Meaningful};
}

void HotkeyMonitor::observeSettings()
{
    if (m_observesSettings)
        return;
    m_observesSettings = true;
    m_cachedShortcut = m_collaborators.settings.settings().globalSearchShortcut;
    m_collaborators.registry.setGlobalSignature(signatureOf(m_cachedShortcut));
    connect(&m_collaborators.settings, &SettingsStore::settingsChanged, this,
        [this] { shortcutChanged(m_collaborators.settings.settings().globalSearchShortcut); });
}

void HotkeyMonitor::shortcutChanged(const KeyboardShortcut &shortcut)
{
    if (shortcut == m_cachedShortcut)
        return;
    m_cachedShortcut = shortcut;
    m_collaborators.registry.setGlobalSignature(signatureOf(shortcut));
    if (!m_isWanted)
        return;
    dropGrab();
    grab();
}

void HotkeyMonitor::startMonitoring()
{
    observeSettings();
    if (m_isMonitoring)
        return;
    if (!m_collaborators.accessibility.isAccessibilityEnabled()) {
        qCCritical(lcHotkeyMonitor,
            "Cannot start hotkey monitoring: accessibility is off in this session, or the X display lacks RECORD or "
            "XTEST");
        return;
    }
    m_isWanted = true;
    m_collaborators.registry.setGlobalSignature(signatureOf(m_cachedShortcut));
    grab();
}

void HotkeyMonitor::stopMonitoring()
{
    m_collaborators.registry.setGlobalActive(false);
    m_isWanted = false;
    setGrabRefusal(std::nullopt);
    if (!m_isMonitoring)
        return;
    dropGrab();
    setMonitoring(false);
}

void HotkeyMonitor::grab()
{
    const bool granted = takeGrab();
    m_collaborators.registry.setGlobalActive(granted);
    setMonitoring(granted);
}

bool HotkeyMonitor::takeGrab()
{
    if (m_grabbed || m_collaborators.registry.activeRecorders() > 0)
        return true;
    // A shortcut that cannot fire takes nothing: every press passes.
    const std::optional<HotkeySignature> signature = signatureOf(m_cachedShortcut);
    if (!signature) {
        setGrabRefusal(std::nullopt);
        return true;
    }
    const HotkeyCombination combination
        = HotkeyCombination::of(signature->keyCode, KeyModifiers::fromInt(quint32(signature->modifiers)));
    if (const std::optional<HotkeyGrabFailure> failure = m_collaborators.grabber.claim(combination)) {
        const QString refusal = HotkeyGrabLog::refusal(*failure, *signature);
        qCCritical(lcHotkeyMonitor).noquote() << "Cannot grab the Quick Search shortcut:" << refusal;
        setGrabRefusal(refusal);
        return false;
    }
    m_grabbed = combination;
    setGrabRefusal(std::nullopt);
    return true;
}

void HotkeyMonitor::dropGrab()
{
    if (m_grabbed)
        m_collaborators.grabber.release(*std::exchange(m_grabbed, std::nullopt));
}

void HotkeyMonitor::recordingChanged(bool recording)
{
    watchForCombinationsTakenElsewhere(recording);
    if (!m_isWanted)
        return;
    if (recording)
        dropGrab();
    else
        grab();
}

void HotkeyMonitor::watchForCombinationsTakenElsewhere(bool watching)
{
    if (!watching) {
        m_recordingTap.reset();
        return;
    }
    if (m_recordingTap || !m_collaborators.keyTaps)
        return;
    m_recordingTap = m_collaborators.keyTaps();
    if (!m_recordingTap)
        return;
    m_recordingTap->setKeyHandler([this](const KeyEvent &event) { checkTakenElsewhere(event); });
    if (!m_recordingTap->setEnabled(true))
        m_recordingTap.reset();
}

void HotkeyMonitor::checkTakenElsewhere(const KeyEvent &event)
{
    if (!event.isKeyDown() || event.isModifierKey)
        return;
    const HotkeyCombination combination = HotkeyCombination::of(event.keyCode, event.modifiers);
    const quint64 modifiers = quint64(combination.modifiers.toInt());
    // Only a combination with Ctrl, Alt or Super can be a global shortcut.
    if ((modifiers & ModifierFlags::CommandControlOption) == 0)
        return;
    // Our own claims are counted, so a trial claim never undoes one of them.
    const std::optional<HotkeyGrabFailure> failure = m_collaborators.grabber.claim(combination);
    if (!failure) {
        m_collaborators.grabber.release(combination);
        return;
    }
    if (*failure == HotkeyGrabFailure::TakenByAnotherProgram)
        emit combinationTakenElsewhere(HotkeyGrabLog::refusal(*failure, HotkeySignature {event.keyCode, modifiers}));
}

bool HotkeyMonitor::handleKeyDown(quint16 keyCode, quint64 flags)
{
    if (m_collaborators.registry.activeRecorders() > 0)
        return false;
    if ((m_cachedShortcut.modifiers & ModifierFlags::CommandControlOption) == 0)
        return false;
    if (HotkeyKeyNames::keyCode(m_cachedShortcut.key) != keyCode)
        return false;
    if (((m_cachedShortcut.modifiers ^ flags) & comparedBits) != 0)
        return false;
    const std::optional<HotkeyCollisionRegistry::Owner> owner
        = m_collaborators.registry.owner(keyCode, flags & ModifierFlags::Meaningful);
    if (!owner || !std::holds_alternative<HotkeyCollisionRegistry::GlobalSearch>(*owner))
        return false;
    const auto now = m_collaborators.clock();
    if (m_lastHotkeyTime && now - *m_lastHotkeyTime < debounceInterval)
        return true;
    m_lastHotkeyTime = now;
    QTimer::singleShot(0, this, [this] {
        if (m_collaborators.catchUpOnTyping)
            m_collaborators.catchUpOnTyping();
        callHandlerOnceNoExpansionIsUnderway();
    });
    return true;
}

// A press that came right after an abbreviation, before the insertion held
// the keyboards (later ones wait in the hold), would open the panel while
// the expansion is typed, and build it on the main thread that the insertion
// needs. An expansion ends within its own limits.
void HotkeyMonitor::callHandlerOnceNoExpansionIsUnderway()
{
    m_pressWaits = m_collaborators.expansions && m_collaborators.expansions->isUnderway();
    if (!m_pressWaits && m_handler)
        m_handler();
}

void HotkeyMonitor::expansionActivityChanged()
{
    if (m_pressWaits)
        callHandlerOnceNoExpansionIsUnderway();
}

void HotkeyMonitor::setMonitoring(bool monitoring)
{
    if (monitoring == m_isMonitoring)
        return;
    m_isMonitoring = monitoring;
    emit isMonitoringChanged(monitoring);
}

void HotkeyMonitor::setGrabRefusal(std::optional<QString> refusal)
{
    if (refusal == m_grabRefusal)
        return;
    m_grabRefusal = std::move(refusal);
    emit grabRefusalChanged();
}
