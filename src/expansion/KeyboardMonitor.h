#pragma once

#include "expansion/KeyTapLifecycle.h"
#include "platform/KeyEventTap.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AccessibilityService;

// The entry of the expansion road: watches every key press of the user through
// a listen-only tap and turns each key-down into exactly one notification, a
// typed text or a special key. It never changes or swallows a key.
//
// Keys pressed with Control, Option (Alt) or Command (Super) arrive as the
// reset signal `escape`, whatever the key, and so do keys that type nothing
// (Home, End, Page Up, function keys); key-ups, modifier keys on their own and
// dead keys are not reported. The callbacks run on the main thread, synchronously,
// inside the tap's delivery.
class KeyboardMonitor final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)

public:
    enum class SpecialKey {
        backspace,
        deleteKey,
        returnKey,
        tab,
        escape,
        space,
        arrowLeft,
        arrowRight,
        arrowUp,
        arrowDown
    };
    Q_ENUM(SpecialKey)

    // The most UTF-16 units one key press hands on.
    static constexpr int maxTextLength = 32;

    // What the user has typed so far, kept by the monitor as each key goes
    // by, for those who look now and then (the clipboard's restore, the
    // insertion): telling each of them on every key cost the key more than
    // keeping the record. Main thread.
    struct Typing
    {
        // The characters and spaces typed, in UTF-16 units (1 for a space).
        qsizetype units = 0;
        // Started as the last of them came; invalid before the first.
        QElapsedTimer lastAt;
    };

    KeyboardMonitor(AccessibilityService &accessibility, KeyEventTapFactory createTap, QObject *parent = nullptr);
    ~KeyboardMonitor() override;

    // The instance the application wires at start.
    static KeyboardMonitor &shared();
    static void setShared(KeyboardMonitor *monitor);

    // Installs and enables the tap unless it already works; failures are
    // logged and leave the monitor idle.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_isMonitoring; }

    void setOnKeyPress(std::function<void(const QString &)> callback) { m_onKeyPress = std::move(callback); }
    void setOnSpecialKey(std::function<void(SpecialKey)> callback) { m_onSpecialKey = std::move(callback); }
    const Typing &typing() const { return m_typing; }

    static std::optional<SpecialKey> specialKey(quint16 keyCode);

    // Hands every key that the tap has recorded so far to the callbacks and
    // signals before it returns; does nothing while idle.
    void drain();

    const KeyTapLifecycle &tapLifecycle() const { return m_tapLifecycle; }

signals:
    void isMonitoringChanged(bool isMonitoring);
    // Each notification also goes out as a signal, just before its callback,
    // for observers besides the engine: the text inserter watches what is
    // typed after the key on which the detector decides. Observers connect
    // through QObject::connect, which the monitor hears of.
    void keyPressed(const QString &text);
    void specialKeyPressed(KeyboardMonitor::SpecialKey key);
    // The display's keyboard focus moved to the window (by its native id),
    // in line with the keys: those reported after it went there.
    void keyboardFocusMoved(quint64 window);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    // Whether the signal has an observer; `mayBeObserved` is the signal's
    // flag below.
    bool isObserved(const QMetaMethod &signal, bool &mayBeObserved);
    void setMonitoring(bool isMonitoring);
    bool installTap();
    void handleTapEvent(const KeyEvent &event);
    void handleTapDisabled();
    void handleKeyDown(const KeyEvent &event);
    void reportSpecialKey(SpecialKey key);
    void noteTyped(qsizetype units);

    AccessibilityService &m_accessibility;
    KeyEventTapFactory m_createTap;
    bool m_isMonitoring = false;
    std::function<void(const QString &)> m_onKeyPress;
    std::function<void(SpecialKey)> m_onSpecialKey;
    Typing m_typing;
    KeyTapLifecycle m_tapLifecycle;
    // Set by each connection to keyPressed or specialKeyPressed, cleared by
    // the first key that finds the signal without observers. Most keys have
    // none, and asking Qt on every key cost the key more than the rest of
    // its way through the monitor.
    bool m_keyPressedMayBeObserved = false;
    bool m_specialKeyPressedMayBeObserved = false;
};
