#include "expansion/KeyboardMonitor.h"

#include "base/KeyPath.h"
#include "base/Logging.h"
#include "expansion/AccessibilityService.h"

#include <QMetaMethod>
#include <QPointer>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeyboardMonitor, "KeyboardMonitor")

// A key pressed with any of these is a command, not typing.
constexpr KeyModifiers commandModifiers = KeyModifier::Control | KeyModifier::Option | KeyModifier::Command;
QPointer<KeyboardMonitor> sharedMonitor;

const QMetaMethod &keyPressedSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&KeyboardMonitor::keyPressed);
    return signal;
}

const QMetaMethod &specialKeyPressedSignal()
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&KeyboardMonitor::specialKeyPressed);
    return signal;
}
} // namespace

KeyboardMonitor::KeyboardMonitor(AccessibilityService &accessibility, KeyEventTapFactory createTap, QObject *parent)
    : QObject(parent)
    , m_accessibility(accessibility)
    , m_createTap(std::move(createTap))
{ }

KeyboardMonitor::~KeyboardMonitor()
{
    stopMonitoring();
}

KeyboardMonitor &KeyboardMonitor::shared()
{
    Q_ASSERT_X(sharedMonitor, "KeyboardMonitor::shared", "the application has not wired the monitor");
    return *sharedMonitor;
}

void KeyboardMonitor::setShared(KeyboardMonitor *monitor)
{
    sharedMonitor = monitor;
}

void KeyboardMonitor::startMonitoring()
{
    if (m_isMonitoring) {
        const KeyEventTap *tap = m_tapLifecycle.eventTap();
        if (!tap || !tap->isEnabled()) {
            qCInfo(lcKeyboardMonitor) << "The key recording has stopped (the X server ended it); starting it again.";
            m_tapLifecycle.teardown();
            setMonitoring(false);
        }
    }
    if (m_isMonitoring)
        return;
    if (!m_accessibility.isAccessibilityEnabled()) {
        qCCritical(lcKeyboardMonitor) << "Cannot start keyboard monitoring: accessibility is off in this session, or "
                                         "the X display lacks RECORD or XTEST";
        return;
    }
    if (!m_tapLifecycle.eventTap() && !installTap()) {
        qCCritical(lcKeyboardMonitor) << "Cannot start keyboard monitoring: the X display refused to record keys";
        return;
    }
    setMonitoring(true);
}

bool KeyboardMonitor::installTap()
{
    std::unique_ptr<KeyEventTap> tap = m_createTap ? m_createTap() : nullptr;
    if (!tap)
        return false;
    tap->setKeyHandler([this](const KeyEvent &event) { handleTapEvent(event); });
    tap->setFocusHandler([this](quint64 window) { emit keyboardFocusMoved(window); });
    connect(tap.get(), &KeyEventTap::disabledBySource, this, &KeyboardMonitor::handleTapDisabled);
    m_tapLifecycle.adopt(std::move(tap));
    if (!m_tapLifecycle.eventTap()->setEnabled(true)) {
        m_tapLifecycle.teardown();
        return false;
    }
    return true;
}

void KeyboardMonitor::stopMonitoring()
{
    if (!m_isMonitoring)
        return;
    m_tapLifecycle.teardown();
    setMonitoring(false);
}

void KeyboardMonitor::connectNotify(const QMetaMethod &signal)
{
    if (signal == keyPressedSignal())
        m_keyPressedMayBeObserved = true;
    else if (signal == specialKeyPressedSignal())
        m_specialKeyPressedMayBeObserved = true;
}

// A disconnection tells nothing when it comes from the observer's end, so
// the flag is cleared only once Qt has said that no observer is left.
VERBATIX_KEY_PATH bool KeyboardMonitor::isObserved(const QMetaMethod &signal, bool &mayBeObserved)
{
    if (mayBeObserved)
        mayBeObserved = isSignalConnected(signal);
    return mayBeObserved;
}

void KeyboardMonitor::setMonitoring(bool isMonitoring)
{
    if (isMonitoring == m_isMonitoring)
        return;
    m_isMonitoring = isMonitoring;
    emit isMonitoringChanged(isMonitoring);
}

VERBATIX_KEY_PATH void KeyboardMonitor::handleTapEvent(const KeyEvent &event)
{
    if (event.isKeyDown())
        handleKeyDown(event);
}

// The display switched the recording off; it is switched on again at once so
// that the very next key is seen. The state is unchanged.
void KeyboardMonitor::handleTapDisabled()
{
    if (KeyEventTap *tap = m_tapLifecycle.eventTap())
        tap->setEnabled(true);
}

VERBATIX_KEY_PATH void KeyboardMonitor::handleKeyDown(const KeyEvent &event)
{
    // This tap also sees modifier keys go down (Shift pressed while Control
    // is held); on their own they neither type nor move the caret.
    if (event.isModifierKey)
        return;
    if (event.modifiers & commandModifiers) {
        reportSpecialKey(SpecialKey::escape);
        return;
    }
    if (const std::optional<SpecialKey> key = specialKey(event.keyCode)) {
        reportSpecialKey(*key);
        return;
    }
    if (event.characters.isEmpty()) {
        // Home, End, Page Up/Down, Insert and function keys may move the caret
        // or change the field: what was typed before no longer ends at the
        // caret. A dead key's text comes with the next key.
        if (!event.isComposing)
            reportSpecialKey(SpecialKey::escape);
        return;
    }
    const QString text = event.characters.left(maxTextLength);
    noteTyped(text.size());
    // Observers hear the key before the detector acts on it: a key that
    // completes an abbreviation is not one typed after it. Most keys have
    // none (they listen between a decision and its insertion's end): those
    // keys skip the emission and the guard of the monitor's life around it.
    if (isObserved(keyPressedSignal(), m_keyPressedMayBeObserved)) {
        const QPointer<KeyboardMonitor> alive(this);
        emit keyPressed(text);
        if (!alive)
            return;
    }
    if (m_onKeyPress)
        m_onKeyPress(text);
}

VERBATIX_KEY_PATH void KeyboardMonitor::reportSpecialKey(SpecialKey key)
{
    if (key == SpecialKey::space)
        noteTyped(1);
    if (isObserved(specialKeyPressedSignal(), m_specialKeyPressedMayBeObserved)) {
        const QPointer<KeyboardMonitor> alive(this);
        emit specialKeyPressed(key);
        if (!alive)
            return;
    }
    if (m_onSpecialKey)
        m_onSpecialKey(key);
}

VERBATIX_KEY_PATH void KeyboardMonitor::noteTyped(qsizetype units)
{
    m_typing.units += units;
    m_typing.lastAt.start();
}

void KeyboardMonitor::drain()
{
    if (KeyEventTap *tap = m_tapLifecycle.eventTap(); m_isMonitoring && tap)
        tap->drain();
}

VERBATIX_KEY_PATH std::optional<KeyboardMonitor::SpecialKey> KeyboardMonitor::specialKey(quint16 keyCode)
{
    switch (keyCode) {
    case VirtualKeyCode::backspace:
        return SpecialKey::backspace;
    case VirtualKeyCode::forwardDelete:
        return SpecialKey::deleteKey;
    case VirtualKeyCode::returnKey:
    case VirtualKeyCode::keypadEnter:
        return SpecialKey::returnKey;
    case VirtualKeyCode::tab:
        return SpecialKey::tab;
    case VirtualKeyCode::escape:
        return SpecialKey::escape;
    case VirtualKeyCode::space:
        return SpecialKey::space;
    case VirtualKeyCode::arrowLeft:
        return SpecialKey::arrowLeft;
    case VirtualKeyCode::arrowRight:
        return SpecialKey::arrowRight;
    case VirtualKeyCode::arrowUp:
        return SpecialKey::arrowUp;
    case VirtualKeyCode::arrowDown:
        return SpecialKey::arrowDown;
    default:
        return std::nullopt;
    }
}
