#pragma once

#include <algorithm>
#include <chrono>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

// The test display's own keyboard ("Xvfb keyboard"), through which a test
// types the way a person's keyboard reaches the server: its keys come from a
// slave keyboard of its own, not from XTEST's, through which programs (the
// application's own inserter, xdotool) type.
class DisplayKeyboard
{
public:
    explicit DisplayKeyboard(Display *display)
        : m_display(display)
    {
        if (display)
            open();
    }
    ~DisplayKeyboard()
    {
        if (m_keyboard)
            XCloseDevice(m_display, m_keyboard);
    }
    DisplayKeyboard(const DisplayKeyboard &) = delete;
    DisplayKeyboard &operator=(const DisplayKeyboard &) = delete;

    // Through XTEST's keyboard where the display has no keyboard of its own.
    void send(KeyCode code, bool down)
    {
        queue(code, down, std::chrono::milliseconds(0));
        XFlush(m_display);
    }

    // Goes out with the connection's next flush; the server plays it `after`
    // it has taken it (XTest's delay), and holds back this connection's
    // later requests meanwhile, so that a run of queued keys keeps its
    // order and its own timing, whatever the sender does after the flush.
    void queue(KeyCode code, bool down, std::chrono::milliseconds after)
    {
        const auto delay = static_cast<unsigned long>(std::max<std::chrono::milliseconds::rep>(after.count(), 0));
        if (m_keyboard)
            XTestFakeDeviceKeyEvent(m_display, m_keyboard, code, down ? True : False, nullptr, 0, delay);
        else
            XTestFakeKeyEvent(m_display, code, down ? True : False, delay);
    }

    // The keyboard's XInput device id; 0 where the display has none.
    int deviceId() const { return m_keyboard ? int(m_keyboard->device_id) : 0; }
    // The XInput device its keys come from: the display's keyboard, else
    // XTEST's; 0 where neither was found.
    int sourceId() const { return m_sourceId; }

private:
    // The first slave keyboard without the XTEST property, else XTEST's
    // keyboard as the source.
    void open()
    {
        const Atom xtest = XInternAtom(m_display, "XTEST Device", True);
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
        int xtestKeyboard = 0;
        for (int index = 0; devices && !m_keyboard && index < count; ++index) {
            if (devices[index].use != XISlaveKeyboard)
                continue;
            int propertyCount = 0;
            Atom *properties = XIListProperties(m_display, devices[index].deviceid, &propertyCount);
            const bool isXTest = std::find(properties, properties + propertyCount, xtest) != properties + propertyCount;
            XFree(properties);
            if (isXTest)
                xtestKeyboard = devices[index].deviceid;
            else
                m_keyboard = XOpenDevice(m_display, XID(devices[index].deviceid));
        }
        XIFreeDeviceInfo(devices);
        m_sourceId = m_keyboard ? int(m_keyboard->device_id) : xtestKeyboard;
    }

    Display *m_display;
    XDevice *m_keyboard = nullptr;
    int m_sourceId = 0;
};
