#pragma once

#include <algorithm>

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
        , m_keyboard(display ? open(display) : nullptr)
    { }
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
        if (m_keyboard)
            XTestFakeDeviceKeyEvent(m_display, m_keyboard, code, down ? True : False, nullptr, 0, CurrentTime);
        else
            XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    // The keyboard's XInput device id; 0 where the display has none.
    int deviceId() const { return m_keyboard ? int(m_keyboard->device_id) : 0; }

private:
    // The first slave keyboard without the XTEST property.
    static XDevice *open(Display *display)
    {
        const Atom xtest = XInternAtom(display, "XTEST Device", True);
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
        XDevice *keyboard = nullptr;
        for (int index = 0; devices && !keyboard && index < count; ++index) {
            if (devices[index].use != XISlaveKeyboard)
                continue;
            int propertyCount = 0;
            Atom *properties = XIListProperties(display, devices[index].deviceid, &propertyCount);
            const bool isXTest = std::find(properties, properties + propertyCount, xtest) != properties + propertyCount;
            XFree(properties);
            if (!isXTest)
                keyboard = XOpenDevice(display, XID(devices[index].deviceid));
        }
        XIFreeDeviceInfo(devices);
        return keyboard;
    }

    Display *m_display;
    XDevice *m_keyboard;
};
