#pragma once

#include "testsupport/TestTimeScale.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <functional>
#include <ostream>

#include <X11/Xlib.h>

// A key as a window received it.
struct TypedKey
{
    KeyCode code;
    bool down;
    bool operator==(const TypedKey &) const = default;
};

inline void PrintTo(const TypedKey &key, std::ostream *out)
{
    *out << int(key.code) << (key.down ? " down" : " up");
}

// A window of the test's own with the keyboard focus, and the keys it
// receives: the keys as an application gets them.
class KeyRecordingWindow
{
public:
    explicit KeyRecordingWindow(Display *display)
        : m_display(display)
        , m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0))
    {
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        if (readUntil([this] { return m_mapped; }))
            XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    }
    ~KeyRecordingWindow() { XDestroyWindow(m_display, m_window); }
    KeyRecordingWindow(const KeyRecordingWindow &) = delete;
    KeyRecordingWindow &operator=(const KeyRecordingWindow &) = delete;

    Window id() const { return m_window; }
    // Mapped and given the focus.
    bool isReady() const { return m_mapped; }
    const QList<TypedKey> &typed() const { return m_typed; }
    // The modifier state the key's last press came with.
    unsigned int modifiersAtPress(KeyCode code) const { return m_modifiersAtPress.value(code); }

    // Reads the window's events until the condition holds; false after a
    // generous ceiling.
    bool readUntil(const std::function<bool()> &condition)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + scaledCeiling(std::chrono::seconds(5));
        while (!condition()) {
            if (Clock::now() > deadline)
                return false;
            readWhatHasCome();
        }
        return true;
    }

    // The events the server has sent the window so far.
    void readWhatHasCome()
    {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify)
                m_mapped = true;
            if (event.type == KeyPress || event.type == KeyRelease)
                m_typed.append({KeyCode(event.xkey.keycode), event.type == KeyPress});
            if (event.type == KeyPress)
                m_modifiersAtPress.insert(KeyCode(event.xkey.keycode), event.xkey.state);
        }
    }

private:
    Display *m_display;
    Window m_window;
    bool m_mapped = false;
    QList<TypedKey> m_typed;
    QHash<KeyCode, unsigned int> m_modifiersAtPress;
};
