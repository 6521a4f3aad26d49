#include "platform/linux/X11UserKeyboardHold.h"

#include "base/Logging.h"
#include "platform/linux/X11PressedKeys.h"

#include <QList>

#include <algorithm>
#include <set>
#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeyboardHold, "KeySynthesizer")

struct DeviceInfoDeleter
{
    void operator()(XIDeviceInfo *info) const { XIFreeDeviceInfo(info); }
};

struct HeldKey
{
    KeyCode code;
    bool down;
};

} // namespace

struct X11UserKeyboardHold::Private
{
    Display *display = nullptr;
    bool hasXInput2 = false;
    int inputOpcode = 0;
    Atom xtestProperty = None;
    QList<int> heldDevices;
    QList<HeldKey> heldKeys;
    // Keys whose press we typed and whose release has not come yet.
    std::set<KeyCode> typedDown;

    // The master keyboard our XTEST keys go through: the client pointer's
    // pair, or, while none is set, the first master keyboard (the core one).
    int coreKeyboard() const
    {
        int pointer = 0;
        const int devices = XIGetClientPointer(display, None, &pointer) ? pointer : XIAllMasterDevices;
        int count = 0;
        const std::unique_ptr<XIDeviceInfo, DeviceInfoDeleter> info(XIQueryDevice(display, devices, &count));
        for (int index = 0; info && index < count; ++index) {
            const XIDeviceInfo &device = info.get()[index];
            if (device.use == XIMasterPointer && device.deviceid == pointer)
                return device.attachment;
            if (device.use == XIMasterKeyboard)
                return device.deviceid;
        }
        return 0;
    }

    bool isXTest(int device) const
    {
        int count = 0;
        Atom *properties = XIListProperties(display, device, &count);
        const bool xtest = xtestProperty != None && std::find(properties, properties + count, xtestProperty)
            != properties + count;
        XFree(properties);
        return xtest;
    }

    // The slave keyboards the user types on.
    QList<int> userKeyboards() const
    {
        const int master = coreKeyboard();
        int count = 0;
        const std::unique_ptr<XIDeviceInfo, DeviceInfoDeleter> devices(XIQueryDevice(display, XIAllDevices, &count));
        QList<int> keyboards;
        for (int index = 0; devices && index < count; ++index) {
            const XIDeviceInfo &device = devices.get()[index];
            if (device.use == XISlaveKeyboard && device.attachment == master && device.enabled
                && !isXTest(device.deviceid))
                keyboards.append(device.deviceid);
        }
        return keyboards;
    }

    // Through our XTEST keyboard, which the core keyboard follows. A key the
    // user pressed before the hold is down on the core keyboard, not on
    // ours: its release goes out after a press the core keyboard drops as
    // the key is down already.
    void type(const HeldKey &key)
    {
        if (key.down) {
            typedDown.insert(key.code);
        } else if (typedDown.erase(key.code) == 0) {
            if (!X11PressedKeys(display).isDown(key.code))
                return;
            XTestFakeKeyEvent(display, key.code, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, key.code, key.down ? True : False, CurrentTime);
    }

    // A key still down when the last hold ended was released on its own
    // keyboard since: ours lets it go too, or its next press would count as
    // a repeat (and a modifier's would be dropped).
    void releaseKeysLetGoSince()
    {
        for (auto code = typedDown.begin(); code != typedDown.end();) {
            if (X11PressedKeys(display).isDown(*code)) {
                ++code;
                continue;
            }
            XTestFakeKeyEvent(display, *code, False, CurrentTime);
            code = typedDown.erase(code);
        }
    }

    // Whether there were any.
    bool typeHeldKeys()
    {
        for (const HeldKey &key : std::as_const(heldKeys))
            type(key);
        XSync(display, False);
        return !std::exchange(heldKeys, {}).isEmpty();
    }
};

X11UserKeyboardHold::X11UserKeyboardHold(Display *display)
    : d(std::make_unique<Private>())
{
    d->display = display;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    d->hasXInput2 = XQueryExtension(display, "XInputExtension", &d->inputOpcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success;
    if (!d->hasXInput2)
        qCInfo(lcKeyboardHold) << "the display offers no XInput 2; keys typed during an insertion are repaired";
    d->xtestProperty = XInternAtom(display, "XTEST Device", True);
}

X11UserKeyboardHold::~X11UserKeyboardHold()
{
    letGo([](XEvent &) { });
}

bool X11UserKeyboardHold::hold()
{
    if (isHolding())
        return true;
    if (!d->hasXInput2)
        return false;
    d->releaseKeysLetGoSince();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    for (const int keyboard : d->userKeyboards()) {
        XIEventMask mask {keyboard, int(sizeof bits), bits};
        if (XIGrabDevice(d->display, keyboard, DefaultRootWindow(d->display), CurrentTime, None, XIGrabModeAsync,
                XIGrabModeAsync, False, &mask)
            == GrabSuccess)
            d->heldDevices.append(keyboard);
    }
    if (!isHolding())
        qCDebug(lcKeyboardHold) << "no keyboard could be held; keys typed during the insertion are repaired";
    return isHolding();
}

bool X11UserKeyboardHold::isHolding() const
{
    return !d->heldDevices.isEmpty();
}

void X11UserKeyboardHold::letGo(const std::function<void(XEvent &)> &other)
{
    if (!isHolding())
        return;
    // Until a look finds nothing new: a key that arrives between the last
    // look and the end of the grabs is typed only after the end, where a
    // key typed later may overtake it, so that window stays one round trip.
    do {
        collect(other);
    } while (d->typeHeldKeys());
    for (const int keyboard : std::as_const(d->heldDevices))
        XIUngrabDevice(d->display, keyboard, CurrentTime);
    d->heldDevices.clear();
    // What the keyboards delivered before the grabs ended (collect() reads
    // up to a round trip).
    collect(other);
    d->typeHeldKeys();
}

void X11UserKeyboardHold::collect(const std::function<void(XEvent &)> &other)
{
    XSync(d->display, False);
    while (XPending(d->display) > 0) {
        XEvent event;
        XNextEvent(d->display, &event);
        XGenericEventCookie &cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != d->inputOpcode
            || (cookie.evtype != XI_KeyPress && cookie.evtype != XI_KeyRelease)) {
            other(event);
            continue;
        }
        if (!XGetEventData(d->display, &cookie))
            continue;
        const auto *key = static_cast<const XIDeviceEvent *>(cookie.data);
        d->heldKeys.append({KeyCode(key->detail), cookie.evtype == XI_KeyPress});
        XFreeEventData(d->display, &cookie);
    }
}
