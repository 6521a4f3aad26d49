#include "platform/linux/X11UserKeyboardHold.h"

#include "base/Logging.h"
#include "platform/linux/X11ModifierKeys.h"
#include "platform/linux/X11PressedKeys.h"

#include <QList>

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeyboardHold, "KeyboardHold")

using Clock = std::chrono::steady_clock;

// Far more than a grab of every keyboard takes on a loaded machine.
constexpr std::chrono::milliseconds longestAnswer {1000};

struct DeviceInfoDeleter
{
    void operator()(XIDeviceInfo *info) const { XIFreeDeviceInfo(info); }
};

struct HeldKey
{
    KeyCode code;
    bool down;
};

enum class Request { none, take, release, end };

} // namespace

struct X11UserKeyboardHold::Private
{
    X11Display display;
    bool hasXInput2 = false;
    int inputOpcode = 0;
    Atom xtestProperty = None;
    // Wakes the thread for a request.
    int wake = -1;
    std::thread thread;

    // A caller's request and the thread's answer; one caller at a time.
    std::mutex callers;
    std::mutex mutex;
    std::condition_variable answered;
    Request request = Request::none;
    std::chrono::milliseconds ceiling {};
    // Each request has a number; the thread answers the one it took.
    quint64 asked = 0;
    quint64 taken = 0;
    quint64 answeredTo = 0;
    // A request whose caller gave up after the thread took it: a hold it
    // takes nobody would end before its ceiling, so it ends at once.
    quint64 abandoned = 0;
    Taken answer = Taken::unavailable;

    // The thread's own from here on.
    // The input devices as last looked up: once, and again when the device
    // hierarchy gains or loses a device; attachments follow the hierarchy's
    // notices. No hold waits for a look-up.
    struct Device
    {
        int id;
        int use;
        int attachment;
        bool enabled;
        bool xtest;
    };
    QList<Device> devices;
    int masterKeyboard = 0;
    bool devicesKnown = false;
    QList<int> heldDevices;
    // Handles of held keyboards opened to read their keys: closing one ends
    // this connection's grab of it, so they are closed after the grabs end.
    QList<XDevice *> heldDeviceHandles;
    std::optional<Clock::time_point> deadline;
    QList<HeldKey> heldKeys;
    // Keys whose press the hold typed and whose release has not come yet.
    std::set<KeyCode> typedDown;
    bool watchesReleases = false;
    std::function<void()> beforeTypingHeldKeys;

    // A thread that does not answer in time has lost its display (it waits
    // there for the process to end): the caller, the main thread among
    // them, goes on, and the hold's own ceiling ends whatever it took.
    // A request not taken up in time is withdrawn, so that no hold starts
    // after its caller has gone on without one.
    Taken ask(Request what, std::chrono::milliseconds limit = {})
    {
        const std::lock_guard one(callers);
        quint64 number = 0;
        {
            const std::lock_guard lock(mutex);
            request = what;
            ceiling = limit;
            number = ++asked;
        }
        const eventfd_t signal = 1;
        eventfd_write(wake, signal);
        std::unique_lock lock(mutex);
        if (answered.wait_for(lock, longestAnswer, [&] { return answeredTo == number; }))
            return answer;
        qCWarning(lcKeyboardHold) << "the keyboard hold did not answer within" << longestAnswer.count() << "ms";
        if (taken == number)
            abandoned = number;
        else
            request = Request::none;
        return Taken::unavailable;
    }

    void run()
    {
        for (;;) {
            readEvents();
            if (deadline && Clock::now() >= *deadline) {
                qCInfo(lcKeyboardHold) << "the hold of the user's keyboards reached its ceiling; their keys go on";
                letGo();
            }
            Request what = Request::none;
            std::chrono::milliseconds limit {};
            quint64 number = 0;
            {
                const std::lock_guard lock(mutex);
                what = std::exchange(request, Request::none);
                limit = ceiling;
                number = taken = asked;
            }
            if (what == Request::none) {
                waitForWork();
                continue;
            }
            Taken result = Taken::unavailable;
            if (what == Request::take)
                result = hold(limit);
            else
                letGo();
            bool callerGaveUp = false;
            {
                const std::lock_guard lock(mutex);
                answer = result;
                answeredTo = number;
                callerGaveUp = abandoned == number;
            }
            answered.notify_all();
            if (callerGaveUp && what == Request::take) {
                qCWarning(lcKeyboardHold) << "a hold taken after its caller gave up on it ends at once";
                letGo();
            }
            if (what == Request::end)
                return;
        }
    }

    // Until an event, a request or the ceiling.
    void waitForWork()
    {
        if (XPending(display.get()) > 0)
            return;
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        pollfd descriptors[] = {{ConnectionNumber(display.get()), POLLIN, 0}, {wake, POLLIN, 0}};
        poll(descriptors, 2, timeout);
        if (descriptors[1].revents & POLLIN) {
            eventfd_t wakes = 0;
            eventfd_read(wake, &wakes);
        }
    }

    // The master keyboard our XTEST keys go through: the client pointer's
    // pair, or, while none is set, the first master keyboard (the core one).
    int coreKeyboard() const
    {
        int pointer = 0;
        const int devices = XIGetClientPointer(display.get(), None, &pointer) ? pointer : XIAllMasterDevices;
        int count = 0;
        const std::unique_ptr<XIDeviceInfo, DeviceInfoDeleter> info(XIQueryDevice(display.get(), devices, &count));
        for (int index = 0; info && index < count; ++index) {
            const XIDeviceInfo &device = info.get()[index];
            if (device.use == XIMasterPointer && device.deviceid == pointer)
                return device.attachment;
            if (device.use == XIMasterKeyboard)
                return device.deviceid;
        }
        return 0;
    }

    const QList<Device> &knownDevices()
    {
        if (devicesKnown)
            return devices;
        masterKeyboard = coreKeyboard();
        devices.clear();
        int count = 0;
        const std::unique_ptr<XIDeviceInfo, DeviceInfoDeleter> info(XIQueryDevice(display.get(), XIAllDevices, &count));
        for (int index = 0; info && index < count; ++index) {
            const XIDeviceInfo &device = info.get()[index];
            const bool slave = device.use == XISlaveKeyboard || device.use == XIFloatingSlave;
            devices.append({device.deviceid, device.use, device.attachment, device.enabled != 0,
                slave && isXTest(device.deviceid)});
        }
        devicesKnown = info != nullptr;
        return devices;
    }

    // A device added or removed is looked up anew; a grab's detaching and
    // attaching (ours or another program's) is read from the notice.
    void noteHierarchyChange(const XIHierarchyEvent &change)
    {
        constexpr int addedOrRemoved = XIMasterAdded | XIMasterRemoved | XISlaveAdded | XISlaveRemoved;
        if (change.flags & addedOrRemoved) {
            devicesKnown = false;
            return;
        }
        for (int index = 0; index < change.num_info; ++index) {
            const XIHierarchyInfo &info = change.info[index];
            for (Device &device : devices) {
                if (device.id != info.deviceid)
                    continue;
                device.use = info.use;
                device.attachment = info.attachment;
                device.enabled = info.enabled != 0;
            }
        }
    }

    bool isXTest(int device) const
    {
        int count = 0;
        Atom *properties = XIListProperties(display.get(), device, &count);
        const bool xtest
            = xtestProperty != None && std::find(properties, properties + count, xtestProperty) != properties + count;
        XFree(properties);
        return xtest;
    }

    // The slave keyboards the user types on, attached or held; or the
    // floating ones, which another client's grab detaches too.
    QList<int> userKeyboards(bool floating = false)
    {
        QList<int> keyboards;
        for (const Device &device : knownDevices()) {
            const bool held = heldDevices.contains(device.id);
            const bool attached = device.use == XISlaveKeyboard && (device.attachment == masterKeyboard || held);
            const bool wanted = floating ? device.use == XIFloatingSlave && !held : attached;
            if (wanted && device.enabled && !device.xtest)
                keyboards.append(device.id);
        }
        return keyboards;
    }

    // Whether another client holds a keyboard device of the user's: a device
    // grab floats it, and a grab attempt finds it taken. A floating keyboard
    // that is not grabbed types nowhere: it is let go at once. The keyboard
    // focus grab (XGrabKeyboard) is not seen here: the workspace tells it
    // from focus events.
    bool isAnyKeyboardDeviceGrabbedElsewhere(unsigned char *bits, int length)
    {
        bool grabbed = false;
        for (const int keyboard : userKeyboards(true)) {
            XIEventMask mask {keyboard, length, bits};
            const Status status = XIGrabDevice(display.get(), keyboard, DefaultRootWindow(display.get()), CurrentTime,
                None, XIGrabModeAsync, XIGrabModeAsync, False, &mask);
            if (status == GrabSuccess)
                XIUngrabDevice(display.get(), keyboard, CurrentTime);
            grabbed = grabbed || status == AlreadyGrabbed || status == GrabFrozen;
        }
        return grabbed;
    }

    Taken hold(std::chrono::milliseconds limit)
    {
        if (!hasXInput2)
            return Taken::unavailable;
        if (!heldDevices.isEmpty()) {
            deadline = Clock::now() + limit;
            return Taken::held;
        }
        // A release that came while the last hold was starting or ending was
        // read with nobody to act on it: a key of ours still down would
        // repeat, and its next press would be dropped.
        releaseKeysLetGo();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_KeyPress);
        XISetMask(bits, XI_KeyRelease);
        bool grabbedElsewhere = isAnyKeyboardDeviceGrabbedElsewhere(bits, int(sizeof bits));
        for (const int keyboard : userKeyboards()) {
            XIEventMask mask {keyboard, int(sizeof bits), bits};
            const Status status = XIGrabDevice(display.get(), keyboard, DefaultRootWindow(display.get()), CurrentTime,
                None, XIGrabModeAsync, XIGrabModeAsync, False, &mask);
            if (status == GrabSuccess)
                heldDevices.append(keyboard);
            else if (status == AlreadyGrabbed || status == GrabFrozen)
                grabbedElsewhere = true;
        }
        if (grabbedElsewhere) {
            qCInfo(lcKeyboardHold) << "another program holds a keyboard of the user's";
            letGo();
            return Taken::deviceGrabbedElsewhere;
        }
        if (heldDevices.isEmpty()) {
            qCDebug(lcKeyboardHold) << "no keyboard could be held; keys typed during the insertion are repaired";
            return Taken::unavailable;
        }
        deadline = Clock::now() + limit;
        return Taken::held;
    }

    // Until a look finds nothing new: a key that arrives between the last
    // look and the end of the grabs is typed only after the end, where a
    // key typed later may overtake it, so that window stays one round trip.
    void letGo()
    {
        deadline.reset();
        if (!heldDevices.isEmpty()) {
            collect();
            pressModifiersStillDown();
            collect();
            if (beforeTypingHeldKeys)
                beforeTypingHeldKeys();
            while (typeHeldKeys())
                collect();
            for (const int keyboard : std::as_const(heldDevices))
                XIUngrabDevice(display.get(), keyboard, CurrentTime);
            heldDevices.clear();
            for (XDevice *handle : std::exchange(heldDeviceHandles, {}))
                XCloseDevice(display.get(), handle);
        }
        // What the keyboards delivered before the grabs ended.
        collect();
        typeHeldKeys();
        releaseKeysLetGo();
    }

    void collect()
    {
        XSync(display.get(), False);
        readEvents();
    }

    void readEvents()
    {
        bool releaseSeen = false;
        while (XPending(display.get()) > 0) {
            XEvent event;
            XNextEvent(display.get(), &event);
            XGenericEventCookie &cookie = event.xcookie;
            if (cookie.type != GenericEvent || cookie.extension != inputOpcode
                || !XGetEventData(display.get(), &cookie))
                continue;
            if (cookie.evtype == XI_HierarchyChanged) {
                noteHierarchyChange(*static_cast<const XIHierarchyEvent *>(cookie.data));
            } else if (cookie.evtype == XI_RawKeyRelease) {
                releaseSeen = true;
            } else if (cookie.evtype == XI_KeyPress || cookie.evtype == XI_KeyRelease) {
                const auto *key = static_cast<const XIDeviceEvent *>(cookie.data);
                const HeldKey held {KeyCode(key->detail), cookie.evtype == XI_KeyPress};
                // The keyboard's own repeats of a key held down: the
                // application repeats it again if it is still down.
                if (key->flags & XIKeyRepeat)
                    ; // dropped
                else if (!held.down && isPressedBeforeTheHold(held.code))
                    letGoAtOnce(held.code);
                else
                    heldKeys.append(held);
            }
            XFreeEventData(display.get(), &cookie);
        }
        if (releaseSeen && heldDevices.isEmpty())
            releaseKeysLetGo();
    }

    // A key pressed before the hold is down on the core keyboard, which
    // repeats it into the focused window for as long as it stays down there:
    // its release cannot wait for the end of the hold. Letting it go types
    // nothing, so it may overtake the keys held.
    bool isPressedBeforeTheHold(KeyCode code) const
    {
        return typedDown.count(code) == 0
            && std::none_of(heldKeys.cbegin(), heldKeys.cend(),
                [code](const HeldKey &key) { return key.code == code && key.down; });
    }

    // A modifier let go at once would leave the keys held while it was down
    // without it (Super+Shift+T would reach the window as "t"): their replay
    // presses it again around them.
    void letGoAtOnce(KeyCode code)
    {
        type({code, false});
        XFlush(display.get());
        if (!heldKeys.isEmpty() && X11ModifierKeys(display.get()).contains(code)) {
            heldKeys.prepend({code, true});
            heldKeys.append({code, false});
        }
    }

    // Through our XTEST keyboard, which the core keyboard follows. A key the
    // user pressed before the hold is down on the core keyboard, not on
    // ours: its release goes out after a press the core keyboard drops as
    // the key is down already.
    void type(const HeldKey &key)
    {
        if (key.down) {
            // Our keyboard still has the key down when its release came
            // while nobody watched for it; the server would drop this
            // press, and the key typed would be lost: it goes up first.
            // (The keyboards' own repeats never come this far.)
            if (!typedDown.insert(key.code).second)
                XTestFakeKeyEvent(display.get(), key.code, False, CurrentTime);
        } else if (typedDown.erase(key.code) == 0) {
            if (!X11PressedKeys(display.get()).isDown(key.code))
                return;
            XTestFakeKeyEvent(display.get(), key.code, True, CurrentTime);
        }
        XTestFakeKeyEvent(display.get(), key.code, key.down ? True : False, CurrentTime);
    }

    // Whether there were any.
    bool typeHeldKeys()
    {
        for (const HeldKey &key : std::as_const(heldKeys))
            type(key);
        XSync(display.get(), False);
        return !std::exchange(heldKeys, {}).isEmpty();
    }

    // The keys down on any of the user's keyboards.
    std::bitset<256> keysDownOnUserKeyboards()
    {
        std::bitset<256> down;
        for (const int keyboard : userKeyboards()) {
            XDevice *device = XOpenDevice(display.get(), XID(keyboard));
            if (!device)
                continue;
            if (XDeviceState *state = XQueryDeviceState(display.get(), device)) {
                const XInputClass *input = state->data;
                for (int index = 0; index < state->num_classes; ++index) {
                    if (input->c_class == KeyClass) {
                        const auto *keys = reinterpret_cast<const XKeyState *>(input);
                        for (int code = 0; code < 256; ++code) {
                            if (keys->keys[code / 8] & (1 << (code % 8)))
                                down.set(code);
                        }
                    }
                    input
                        = reinterpret_cast<const XInputClass *>(reinterpret_cast<const char *>(input) + input->length);
                }
                XFreeDeviceState(state);
            }
            if (heldDevices.contains(keyboard))
                heldDeviceHandles.append(device);
            else
                XCloseDevice(display.get(), device);
        }
        return down;
    }

    bool isDownOnUserKeyboard(KeyCode code) { return keysDownOnUserKeyboards().test(code); }

    // A modifier the user pressed before the hold and still holds was let
    // go on the core keyboard, so that our keys came without it; the keys
    // held were typed under it. It goes down again before them, and up once
    // the user lets it go.
    void pressModifiersStillDown()
    {
        const X11PressedKeys pressed(display.get());
        const X11ModifierKeys modifiers(display.get());
        const std::bitset<256> down = keysDownOnUserKeyboards();
        for (int code = 8; code < 256; ++code) {
            const auto key = KeyCode(code);
            if (down.test(code) && modifiers.contains(key) && !pressed.isDown(key) && isPressedBeforeTheHold(key))
                type({key, true});
        }
    }

    // A key whose press we typed goes up on our keyboard once it is up on
    // the user's: left down, the server would drop its next press (a
    // modifier's, for one, and the next chord of ours would miss it).
    // Releases are watched only while such a key is down.
    void releaseKeysLetGo()
    {
        // Watched before the look: a release between the look and the
        // watch's start would be seen by neither, and the key would stay
        // down on our keyboard.
        watchReleases(!typedDown.empty());
        for (auto code = typedDown.begin(); code != typedDown.end();) {
            if (isDownOnUserKeyboard(*code)) {
                ++code;
                continue;
            }
            XTestFakeKeyEvent(display.get(), *code, False, CurrentTime);
            code = typedDown.erase(code);
        }
        watchReleases(!typedDown.empty());
    }

    void watchReleases(bool watch)
    {
        if (watch == watchesReleases)
            return;
        watchesReleases = watch;
        selectRootEvents();
    }

    // The hierarchy's notices always, releases while watched.
    void selectRootEvents()
    {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_HierarchyChanged);
        if (watchesReleases)
            XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask {XIAllDevices, int(sizeof bits), bits};
        XISelectEvents(display.get(), DefaultRootWindow(display.get()), &mask, 1);
        XSync(display.get(), False);
    }
};

std::unique_ptr<X11UserKeyboardHold> X11UserKeyboardHold::create()
{
    auto d = std::make_unique<Private>();
    d->display = openX11Display();
    if (!d->display)
        return nullptr;
    Display *display = d->display.get();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return nullptr;
    // Raw events reach us whatever grabs there are from 2.2 on.
    major = 2;
    minor = 2;
    d->hasXInput2 = XQueryExtension(display, "XInputExtension", &d->inputOpcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success && (major > 2 || minor >= 2);
    if (!d->hasXInput2)
        qCInfo(lcKeyboardHold) << "the display offers no XInput 2.2; keys typed during an insertion are repaired";
    d->xtestProperty = XInternAtom(display, "XTEST Device", True);
    if (d->hasXInput2) {
        // Before the thread starts, which owns the connection from then on.
        d->selectRootEvents();
        d->knownDevices();
    }
    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0)
        return nullptr;
    auto hold = std::unique_ptr<X11UserKeyboardHold>(new X11UserKeyboardHold(std::move(d)));
    hold->d->thread = std::thread([private_ = hold->d.get()] { private_->run(); });
    return hold;
}

X11UserKeyboardHold::X11UserKeyboardHold(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

// The hold ends before its connection.
X11UserKeyboardHold::~X11UserKeyboardHold()
{
    d->ask(Request::end);
    d->thread.join();
    close(d->wake);
}

UserKeyboardHold::Taken X11UserKeyboardHold::take(std::chrono::milliseconds ceiling)
{
    return d->ask(Request::take, ceiling);
}

void X11UserKeyboardHold::release()
{
    d->ask(Request::release);
}

void X11UserKeyboardHold::setBeforeTypingHeldKeysForTests(std::function<void()> hook)
{
    d->beforeTypingHeldKeys = std::move(hook);
}
