#pragma once

#include "platform/KeyEvent.h"
#include "ui/library/ShortcutRecording.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class HotkeyCollisionRegistry;
class KeyboardLayout;
class QWidget;

// One shortcut recorder's grab of the application's keys. While recording, every key
// press that reaches this application goes to the handler first, which may
// swallow it; the global shortcut monitors give up their grabs, so that even
// an existing shortcut reaches the recorder instead of firing. Recording ends
// when the recorder says so, when the application or the recorder's window
// loses activation, when that window closes or is destroyed, or with the
// session itself; onEnd then runs once.
//
// Lives on the main thread.
class ShortcutRecordingSession final : public QObject, public ShortcutRecording
{
    Q_OBJECT

public:
    // `layout`: where native key codes become key positions; null: the
    // application's current layout.
    explicit ShortcutRecordingSession(
        HotkeyCollisionRegistry &registry, std::shared_ptr<KeyboardLayout> layout = nullptr, QObject *parent = nullptr);
    ~ShortcutRecordingSession() override;

    // Sessions over the application's shared registry and current layout,
    // for the recorders of its windows.
    static ShortcutRecording::Factory sharedFactory();

    void setOnEnd(std::function<void()> onEnd) override { m_onEnd = std::move(onEnd); }

    // Does nothing while recording: the first handler stays in force.
    // `window`: the recorder's window, or null when only the application's
    // deactivation ends the recording.
    void start(QWidget *window, Handler handler) override;
    void end() override;
    bool isActive() const override { return m_isActive; }

    // A key press of ours as the recorders see it.
    KeyEvent keyEventOf(const class QKeyEvent &event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the handler swallowed the key press (asked once per press,
    // although Qt shows it to the filter as a shortcut override first, once
    // more without its native key code when it comes from sendEvent(), and
    // on each widget it propagates through).
    bool swallows(const QKeyEvent &event);

    HotkeyCollisionRegistry &m_registry;
    std::shared_ptr<KeyboardLayout> m_layout;
    std::function<void()> m_onEnd;
    Handler m_handler;
    bool m_isActive = false;
    QPointer<QWidget> m_window;
    QMetaObject::Connection m_applicationState;
    QMetaObject::Connection m_windowDestroyed;

    struct Decision
    {
        quint64 timestamp = 0;
        int key = 0;
        uint modifiers = 0;
        bool swallowed = false;
    };
    std::optional<Decision> m_lastDecision;
};
