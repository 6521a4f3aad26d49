#pragma once

#include "platform/KeyEvent.h"

#include <QObject>

#include <functional>
#include <memory>

// A listen-only, system-wide tap on key events. It never changes or swallows
// an event: every application still receives every key.
//
// A tap is created disabled. While enabled it calls its key handler on the
// main thread, synchronously, once per key press, in the order the keys were
// pressed. A back end may also hand over releases (the X11 one does not:
// nothing above uses them, and each would wake the process once more). A back
// end that can tell also reports each move of the display's keyboard focus,
// in the same order as the keys: keys reported after it went to that window.
// The source may switch the tap off by itself (its
// recording ended); the tap then reports isEnabled() false, emits
// disabledBySource() and delivers nothing until setEnabled(true).
//
// The base class does the bookkeeping; a back end overrides the two hooks and
// feeds decoded events to deliver().
class KeyEventTap : public QObject
{
    Q_OBJECT

public:
    using KeyHandler = std::function<void(const KeyEvent &)>;
    // The window (by its native id) that has the keyboard focus from now on.
    using FocusHandler = std::function<void(quint64 window)>;

    ~KeyEventTap() override;

    void setKeyHandler(KeyHandler handler) { m_handler = std::move(handler); }
    void setFocusHandler(FocusHandler handler) { m_focusHandler = std::move(handler); }

    // Starts or stops delivery. Returns false when the source cannot be
    // (re)started; the tap then stays disabled.
    bool setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Hands every key that the source has seen so far to the handler before
    // it returns: with a round trip to the source first, so that keys the
    // source processed before the call are among them. Does nothing while
    // the tap is disabled.
    void drain();

signals:
    void disabledBySource();

protected:
    explicit KeyEventTap(QObject *parent = nullptr);

    // Starts the source's recording; false when it cannot.
    virtual bool startSource() = 0;
    virtual void stopSource() = 0;
    // Delivers what the source has recorded up to now.
    virtual void drainSource() = 0;

    // Hands one event to the handler while the tap is enabled.
    void deliver(const KeyEvent &event);
    // Hands one move of the keyboard focus to the focus handler, likewise.
    void deliverFocus(quint64 window);
    // The source stopped recording without being asked to.
    void reportDisabledBySource();

private:
    KeyHandler m_handler;
    FocusHandler m_focusHandler;
    bool m_enabled = false;
};

// Creates a new, disabled tap; returns null when no tap can be created (no
// display, the display lacks the recording extension).
using KeyEventTapFactory = std::function<std::unique_ptr<KeyEventTap>()>;
