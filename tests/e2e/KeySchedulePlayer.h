#pragma once

#include "testsupport/EventLoopWait.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "e2e/DisplayKeyboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

// A key of the display's keyboard going down or up `at` after a start.
struct ScheduledKey
{
    std::chrono::milliseconds at;
    KeyCode code;
    bool down;
};

// Each key pressed `gap` after the one before and held `hold`.
inline QList<ScheduledKey> tapped(
    const QList<KeyCode> &codes, std::chrono::milliseconds gap, std::chrono::milliseconds hold)
{
    QList<ScheduledKey> keys;
    for (qsizetype index = 0; index < codes.size(); ++index) {
        keys.append({index * gap, codes[index], true});
        keys.append({index * gap + hold, codes[index], false});
    }
    return keys;
}

// Plays keys on the display's own keyboard as a person's keyboard sends
// them, on a connection of its own. The whole schedule goes to the server
// at once, each key with its wait after the one before, and the server keeps
// the time: a test process stalled on a loaded machine cannot hold a key
// down past the display's repeat delay and have it typed again, as a sender
// that slept between a press and its release did. The times the keys went
// down are the server's own, read back from its raw key events.
class KeySchedulePlayer
{
public:
    using Clock = std::chrono::steady_clock;

    KeySchedulePlayer()
    {
        if (!m_display)
            return;
        m_keyboard = std::make_unique<DisplayKeyboard>(m_display);
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 2;
        // From XInput 2.1 on, raw events come whatever holds a grab, as
        // the application's hold of the keyboards does.
        if (!XQueryExtension(m_display, "XInputExtension", &m_inputOpcode, &event, &error)
            || XIQueryVersion(m_display, &major, &minor) != Success) {
            m_inputOpcode = -1;
        } else {
            unsigned char bits[XIMaskLen(XI_RawKeyPress)] = {};
            XISetMask(bits, XI_RawKeyPress);
            XIEventMask mask {m_keyboard->sourceId(), int(sizeof bits), bits};
            XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        }
        readServerClock();
    }
    ~KeySchedulePlayer()
    {
        finish();
        m_keyboard.reset();
        if (m_display)
            XCloseDisplay(m_display);
    }
    KeySchedulePlayer(const KeySchedulePlayer &) = delete;
    KeySchedulePlayer &operator=(const KeySchedulePlayer &) = delete;

    Display *display() const { return m_display; }
    KeyCode code(KeySym symbol) const { return XKeysymToKeycode(m_display, symbol); }

    // Sends the keys, each `at` after `start` and none before now, from a
    // thread of its own once the keys played before are done; returns at
    // once. A key pressed again while still down is let go first, and the
    // release meant for its earlier press is dropped: a keyboard sends a
    // press only for a key that is up.
    void play(const QList<ScheduledKey> &keys, Clock::time_point start = Clock::now())
    {
        finish();
        m_done = false;
        const QList<ScheduledKey> sent = asAKeyboardSendsThem(keys);
        m_span = sent.isEmpty() ? std::chrono::milliseconds(0) : sent.constLast().at;
        m_thread = std::thread([this, sent, start] {
            const unsigned long firstRequest = NextRequest(m_display);
            auto before = -std::chrono::duration_cast<std::chrono::milliseconds>(start - Clock::now());
            for (const ScheduledKey &key : sent) {
                m_keyboard->queue(key.code, key.down, key.at - before);
                before = key.at;
            }
            XFlush(m_display);
            if (m_afterSending)
                m_afterSending();
            // Answered once the server has played the last key.
            XSync(m_display, False);
            m_presses = pressesFrom(sent, firstRequest);
            m_done = true;
        });
    }

    // Waits, with the event loop running, until the server has played the
    // keys; when each press was played, in order.
    QList<Clock::time_point> finish()
    {
        if (!m_thread.joinable())
            return {};
        waitUntil([this] { return m_done.load(); }, m_span + std::chrono::seconds(30));
        m_thread.join();
        return m_presses;
    }

    // Called on the sending thread once the keys have gone to the server.
    void setAfterSendingForTests(std::function<void()> hook) { m_afterSending = std::move(hook); }

private:
    // In time order (keys at the same time keep theirs), pressed and let go
    // as a keyboard does.
    static QList<ScheduledKey> asAKeyboardSendsThem(const QList<ScheduledKey> &keys)
    {
        // A key's n-th release belongs to its n-th press; one with no press
        // before it lets go of a key held since an earlier schedule (-1).
        struct Stroke
        {
            ScheduledKey key;
            int press;
        };
        QList<Stroke> strokes;
        QHash<KeyCode, int> presses;
        QHash<KeyCode, int> releases;
        for (const ScheduledKey &key : keys) {
            if (key.down)
                strokes.append({key, presses[key.code]++});
            else
                strokes.append({key, releases[key.code] < presses[key.code] ? releases[key.code]++ : -1});
        }
        std::stable_sort(
            strokes.begin(), strokes.end(), [](const Stroke &a, const Stroke &b) { return a.key.at < b.key.at; });
        QList<ScheduledKey> sent;
        QHash<KeyCode, int> downFor;
        for (const Stroke &stroke : std::as_const(strokes)) {
            const ScheduledKey &key = stroke.key;
            if (key.down) {
                if (downFor.contains(key.code))
                    sent.append({key.at, key.code, false});
                sent.append(key);
                downFor.insert(key.code, stroke.press);
            } else if (stroke.press < 0 || downFor.value(key.code, -1) == stroke.press) {
                sent.append(key);
                downFor.remove(key.code);
            }
        }
        return sent;
    }

    // The server's time now, against ours: a window's property changed
    // comes back stamped with the server's time, read between two readings
    // of our clock; the closest of a few readings.
    void readServerClock()
    {
        XSetWindowAttributes attributes {};
        const Window window = XCreateWindow(
            m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
        XSelectInput(m_display, window, PropertyChangeMask);
        const Atom property = XInternAtom(m_display, "VERBATIX_TEST_CLOCK", False);
        Clock::duration closest = Clock::duration::max();
        for (int reading = 0; reading < 5; ++reading) {
            const Clock::time_point before = Clock::now();
            XChangeProperty(m_display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
            XEvent event;
            XWindowEvent(m_display, window, PropertyChangeMask, &event);
            const Clock::time_point after = Clock::now();
            if (after - before < closest) {
                closest = after - before;
                m_serverTime = event.xproperty.time;
                m_ourTimeThen = before + closest / 2;
            }
        }
        XDestroyWindow(m_display, window);
    }

    // Our clock's time for a server time (milliseconds that wrap at 2^32).
    Clock::time_point ourTime(Time serverTime) const
    {
        const auto since = std::int32_t(std::uint32_t(serverTime) - std::uint32_t(m_serverTime));
        return m_ourTimeThen + std::chrono::milliseconds(since);
    }

    // The server's times of the presses sent, taken from its raw events of
    // the keyboard caused from `firstRequest` on, matched in order.
    QList<Clock::time_point> pressesFrom(const QList<ScheduledKey> &sent, unsigned long firstRequest)
    {
        QList<KeyCode> pressed;
        for (const ScheduledKey &key : sent) {
            if (key.down)
                pressed.append(key.code);
        }
        QList<Clock::time_point> times;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            XGenericEventCookie &cookie = event.xcookie;
            if (cookie.type != GenericEvent || cookie.extension != m_inputOpcode || cookie.evtype != XI_RawKeyPress
                || !XGetEventData(m_display, &cookie))
                continue;
            const auto *raw = static_cast<const XIRawEvent *>(cookie.data);
            if (raw->serial >= firstRequest && raw->sourceid == m_keyboard->sourceId() && times.size() < pressed.size()
                && KeyCode(raw->detail) == pressed[times.size()])
                times.append(ourTime(raw->time));
            XFreeEventData(m_display, &cookie);
        }
        return times;
    }

    Display *m_display = XOpenDisplay(nullptr);
    std::unique_ptr<DisplayKeyboard> m_keyboard;
    int m_inputOpcode = -1;
    Time m_serverTime = 0;
    Clock::time_point m_ourTimeThen;
    std::thread m_thread;
    std::atomic<bool> m_done = true;
    std::chrono::milliseconds m_span {0};
    QList<Clock::time_point> m_presses;
    std::function<void()> m_afterSending;
};
