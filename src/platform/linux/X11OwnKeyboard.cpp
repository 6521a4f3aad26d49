#include "platform/linux/X11OwnKeyboard.h"

#include "base/Logging.h"

#include <cstring>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcOwnKeyboard, "KeySynthesizer")

constexpr char masterName[] = "Verbatix keys";
// The server names the two halves of a new master after it.
constexpr char ourKeyboardName[] = "Verbatix keys keyboard";
// The master the server starts with, which the user's devices drive.
constexpr char userKeyboardName[] = "Virtual core keyboard";

struct DeviceInfoDeleter
{
    void operator()(XIDeviceInfo *info) const { XIFreeDeviceInfo(info); }
};

struct MasterPair
{
    int keyboard = 0;
    int pointer = 0;
};

MasterPair findMaster(Display *display, const char *keyboardName)
{
    int count = 0;
    const std::unique_ptr<XIDeviceInfo, DeviceInfoDeleter> devices(XIQueryDevice(display, XIAllMasterDevices, &count));
    for (int index = 0; devices && index < count; ++index) {
        const XIDeviceInfo &device = devices.get()[index];
        if (device.use == XIMasterKeyboard && std::strcmp(device.name, keyboardName) == 0)
            return {device.deviceid, device.attachment};
    }
    return {};
}

// The deepest window under a pointer: where keys go while the focus is
// PointerRoot.
Window windowUnder(Display *display, int pointer)
{
    Window window = DefaultRootWindow(display);
    for (;;) {
        Window root = 0;
        Window child = 0;
        double rootX = 0;
        double rootY = 0;
        double x = 0;
        double y = 0;
        XIButtonState buttons {};
        XIModifierState modifiers {};
        XIGroupState group {};
        const bool found = XIQueryPointer(
            display, pointer, window, &root, &child, &rootX, &rootY, &x, &y, &buttons, &modifiers, &group);
        XFree(buttons.mask);
        if (!found || child == 0)
            return window;
        window = child;
    }
}

} // namespace

std::unique_ptr<X11OwnKeyboard> X11OwnKeyboard::create(Display *display)
{
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success) {
        qCInfo(lcOwnKeyboard) << "the display offers no XInput 2.2; keys typed during an insertion are repaired";
        return nullptr;
    }
    const MasterPair user = findMaster(display, userKeyboardName);
    MasterPair ours = findMaster(display, ourKeyboardName);
    if (ours.keyboard == 0) {
        XIAddMasterInfo add {XIAddMaster, const_cast<char *>(masterName), True, True};
        XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&add), 1);
        XSync(display, False);
        ours = findMaster(display, ourKeyboardName);
    }
    if (user.keyboard == 0 || ours.keyboard == 0) {
        qCInfo(lcOwnKeyboard)
            << "the display refused a keyboard of our own; keys typed during an insertion are repaired";
        return nullptr;
    }
    // Our XTEST keys (and XQueryKeymap) go through the pair of the client
    // pointer.
    XISetClientPointer(display, None, ours.pointer);
    // Our pointer's arrow points into the screen's last pixel, out of the way.
    Screen *screen = DefaultScreenOfDisplay(display);
    XIWarpPointer(display, ours.pointer, None, RootWindowOfScreen(screen), 0, 0, 0, 0, WidthOfScreen(screen) - 1,
        HeightOfScreen(screen) - 1);
    XSync(display, False);
    return std::unique_ptr<X11OwnKeyboard>(
        new X11OwnKeyboard(display, ours.keyboard, ours.pointer, user.keyboard, user.pointer));
}

X11OwnKeyboard::X11OwnKeyboard(Display *display, int keyboard, int pointer, int userKeyboard, int userPointer)
    : m_display(display)
    , m_keyboard(keyboard)
    , m_pointer(pointer)
    , m_userKeyboard(userKeyboard)
    , m_userPointer(userPointer)
{ }

X11OwnKeyboard::~X11OwnKeyboard()
{
    releaseUserKeyboard();
    XIRemoveMasterInfo remove {XIRemoveMaster, m_keyboard, XIAttachToMaster, m_userPointer, m_userKeyboard};
    XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&remove), 1);
    XSync(m_display, False);
}

void X11OwnKeyboard::followUserFocus()
{
    Window focus = None;
    XIGetFocus(m_display, m_userKeyboard, &focus);
    if (focus == None || focus == PointerRoot)
        focus = windowUnder(m_display, m_userPointer);
    XISetFocus(m_display, m_keyboard, focus, CurrentTime);
}

bool X11OwnKeyboard::holdUserKeyboard()
{
    const bool held = grabUserKeyboard();
    followUserFocus();
    return held;
}

bool X11OwnKeyboard::grabUserKeyboard()
{
    XIEventMask none {m_userKeyboard, 0, nullptr};
    // Our own root window and no events: the keys wait in the server.
    return XIGrabDevice(m_display, m_userKeyboard, DefaultRootWindow(m_display), CurrentTime, None, GrabModeSync,
               GrabModeAsync, False, &none)
        == GrabSuccess;
}

// The user's keyboard has the window again before ours leaves it: a window
// that one master keyboard still has keeps the focus for the clients that
// know one keyboard only (the window manager among them). Clients that tell
// keyboards apart (GTK) take our leaving for their window's; a hold of the
// user's keyboard and its end, which they take as the focus going to the
// holder and coming back, then give it back to them.
void X11OwnKeyboard::releaseUserKeyboard()
{
    XIUngrabDevice(m_display, m_userKeyboard, CurrentTime);
    XISetFocus(m_display, m_keyboard, None, CurrentTime);
    grabUserKeyboard();
    XIUngrabDevice(m_display, m_userKeyboard, CurrentTime);
}
