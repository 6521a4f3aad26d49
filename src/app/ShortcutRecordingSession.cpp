#include "app/ShortcutRecordingSession.h"

#include "app/HotkeyCollisionRegistry.h"
#include "platform/KeyboardLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecording::Factory ShortcutRecordingSession::sharedFactory()
{
    return [] { return std::make_unique<ShortcutRecordingSession>(HotkeyCollisionRegistry::shared()); };
}

ShortcutRecordingSession::ShortcutRecordingSession(
    HotkeyCollisionRegistry &registry, std::shared_ptr<KeyboardLayout> layout, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_layout(std::move(layout))
{ }

ShortcutRecordingSession::~ShortcutRecordingSession()
{
    end();
}

void ShortcutRecordingSession::start(QWidget *window, Handler handler)
{
    if (m_isActive)
        return;
    m_isActive = true;
    m_handler = std::move(handler);
    m_lastDecision.reset();
    m_registry.addRecorder();
    qApp->installEventFilter(this);
    m_applicationState
        = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
              if (state != Qt::ApplicationActive)
                  end();
          });
    m_window = window;
    if (window)
        m_windowDestroyed = connect(window, &QObject::destroyed, this, &ShortcutRecordingSession::end);
}

void ShortcutRecordingSession::end()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    m_registry.removeRecorder();
    qApp->removeEventFilter(this);
    disconnect(m_applicationState);
    disconnect(m_windowDestroyed);
    m_window.clear();
    m_handler = nullptr;
    if (m_onEnd)
        m_onEnd();
}

bool ShortcutRecordingSession::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_isActive)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (swallows(static_cast<QKeyEvent &>(*event))) {
            // Taken as typing, so that no shortcut of ours fires; the key
            // press that follows is swallowed below.
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        return swallows(static_cast<QKeyEvent &>(*event));
    case QEvent::WindowDeactivate:
    case QEvent::Close:
        if (m_window && watched == m_window)
            end();
        return false;
    default:
        return false;
    }
}

bool ShortcutRecordingSession::swallows(const QKeyEvent &event)
{
    const Decision press {event.timestamp(), event.key(), event.modifiers().toInt()};
    if (m_lastDecision && m_lastDecision->timestamp == press.timestamp && m_lastDecision->key == press.key
        && m_lastDecision->modifiers == press.modifiers)
        return m_lastDecision->swallowed;
    // A copy: the handler may end the recording, which drops m_handler.
    const Handler handler = m_handler;
    const bool swallowed = handler && !handler(keyEventOf(event));
    m_lastDecision = press;
    m_lastDecision->swallowed = swallowed;
    return swallowed;
}

KeyEvent ShortcutRecordingSession::keyEventOf(const QKeyEvent &event) const
{
    KeyEvent key;
    key.type = KeyEvent::Type::KeyDown;
    key.nativeKeyCode = event.nativeScanCode();
    const std::shared_ptr<KeyboardLayout> layout = m_layout ? m_layout : KeyboardLayout::current();
    if (layout && event.nativeScanCode() != 0)
        key.keyCode = layout->virtualKeyCode(event.nativeScanCode()).value_or(VirtualKeyCode::none);
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        key.modifiers |= KeyModifier::Shift;
    if (modifiers & Qt::ControlModifier)
        key.modifiers |= KeyModifier::Control;
    if (modifiers & Qt::AltModifier)
        key.modifiers |= KeyModifier::Option;
    // Qt calls the Super key Meta on X11.
    if (modifiers & Qt::MetaModifier)
        key.modifiers |= KeyModifier::Command;
    key.characters = event.text();
    key.isModifierKey = isModifierKey(event.key());
    return key;
}
