#pragma once

#include "platform/KeyEventTap.h"

#include <QList>
#include <QPointer>

#include <variant>

// A tap fed by the test: type() and the other feeders deliver events while
// the tap is enabled, as a back end would.
class FakeKeyEventTap final : public KeyEventTap
{
    Q_OBJECT

public:
    explicit FakeKeyEventTap(QObject *parent = nullptr);

    // Feeds one key-down (and nothing else: key-ups are fed separately).
    void pressKey(quint16 keyCode, const QString &characters = {}, KeyModifiers modifiers = {});
    void releaseKey(quint16 keyCode, KeyModifiers modifiers = {});
    void feed(const KeyEvent &event) { deliver(event); }
    // Holds a key-down back until the next drain, like a key the source has
    // recorded but not yet handed over.
    void queueKey(quint16 keyCode, const QString &characters = {}, KeyModifiers modifiers = {});
    // Holds a move of the keyboard focus to the window back until the next
    // drain, in line with the queued keys.
    void queueFocus(quint64 window);
    // The source stops on its own, as when the display ends the recording.
    void disableFromSource() { reportDisabledBySource(); }

    // Makes the next starts of the source fail.
    bool failsToStart = false;
    int startCount = 0;
    int stopCount = 0;

protected:
    bool startSource() override;
    void stopSource() override;
    void drainSource() override;

private:
    // A key, or a window the focus moves to.
    QList<std::variant<KeyEvent, quint64>> m_queued;
};

// Creates fake taps and remembers the last one, for tests of tap owners.
class FakeKeyEventTapFactory
{
public:
    KeyEventTapFactory function();

    // Makes creation fail, as on a display without the recording extension.
    bool failsToCreate = false;
    // Makes the created taps fail to start.
    bool tapsFailToStart = false;
    int createdCount = 0;
    // Null once the owner destroyed the tap.
    QPointer<FakeKeyEventTap> lastTap;
};
