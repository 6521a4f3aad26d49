#include "platform/linux/X11KeySynthesizer.h"

#include "base/Logging.h"
#include "platform/linux/X11ModifierKeys.h"
#include "platform/linux/X11PressedKeys.h"

#include <QHash>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeySynthesizer, "KeySynthesizer")

KeySym keysymOf(SyntheticKey key)
{
    switch (key) {
    case SyntheticKey::backspace:
        return XK_BackSpace;
    case SyntheticKey::tab:
        return XK_Tab;
    case SyntheticKey::returnKey:
        return XK_Return;
    case SyntheticKey::escape:
        return XK_Escape;
    case SyntheticKey::space:
        return XK_space;
    case SyntheticKey::up:
        return XK_Up;
    case SyntheticKey::down:
        return XK_Down;
    case SyntheticKey::left:
        return XK_Left;
    case SyntheticKey::right:
        return XK_Right;
    case SyntheticKey::forwardDelete:
        return XK_Delete;
    case SyntheticKey::control:
        return XK_Control_L;
    case SyntheticKey::shift:
        return XK_Shift_L;
    case SyntheticKey::v:
        return XK_v;
    case SyntheticKey::insert:
        return XK_Insert;
    }
    return NoSymbol;
}

constexpr std::chrono::milliseconds keysUpPoll {1};

// Whether a key other than a modifier is down on any keyboard.
bool anyKeyDown(Display *display)
{
    const X11PressedKeys pressed(display);
    const X11ModifierKeys modifiers(display);
    for (int code = 8; code < 256; ++code) {
        if (pressed.isDown(KeyCode(code)) && !modifiers.contains(KeyCode(code)))
            return true;
    }
    return false;
}

// The server drops the press of a key that is down already on the core
// keyboard, whichever keyboard holds it: the key that ended an abbreviation
// (a space) is down there until the user lets it go, the hold of their
// keyboards notwithstanding. Let go of first, ours types; the user's release
// that follows changes nothing.
void letGoIfDown(Display *display, KeyCode code)
{
    if (X11PressedKeys(display).isDown(code))
        XTestFakeKeyEvent(display, code, False, CurrentTime);
}

// Xlib refreshes its copy of the keymap as it reads the change notices.
void refreshKeymap(Display *display)
{
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

} // namespace

struct X11KeySynthesizer::Private
{
    // Held by every call that types.
    std::mutex lock;
    X11Display display;
    QHash<SyntheticKey, KeyCode> keyCodes;
    // The main thread asks for the focus on a connection of its own: it
    // never waits for an insertion's thread, which may be stuck in a call
    // to a display that has gone.
    X11Display focusDisplay;
};

std::unique_ptr<X11KeySynthesizer> X11KeySynthesizer::create()
{
    auto d = std::make_unique<Private>();
    d->display = openX11Display();
    d->focusDisplay = openX11Display();
    if (!d->display || !d->focusDisplay)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(d->display.get(), &eventBase, &errorBase, &major, &minor)) {
        qCWarning(lcKeySynthesizer) << "the display offers no XTEST extension";
        return nullptr;
    }
    return std::unique_ptr<X11KeySynthesizer>(new X11KeySynthesizer(std::move(d)));
}

X11KeySynthesizer::X11KeySynthesizer(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

X11KeySynthesizer::~X11KeySynthesizer() = default;

bool X11KeySynthesizer::prepare(const QList<SyntheticKey> &keys)
{
    const std::lock_guard lock(d->lock);
    Display *display = d->display.get();
    // The layout may have changed since the last insertion.
    refreshKeymap(display);
    d->keyCodes.clear();
    for (const SyntheticKey key : keys) {
        const KeyCode code = XKeysymToKeycode(display, keysymOf(key));
        if (code == 0) {
            qCWarning(lcKeySynthesizer) << "the keyboard layout has no key for" << syntheticKeyName(key);
            d->keyCodes.clear();
            return false;
        }
        d->keyCodes.insert(key, code);
    }
    return true;
}

void X11KeySynthesizer::releaseHeldModifiers()
{
    const std::lock_guard lock(d->lock);
    Display *display = d->display.get();
    const X11PressedKeys pressed(display);
    const X11ModifierKeys modifiers(display);
    for (int code = 8; code < 256; ++code) {
        if (pressed.isDown(KeyCode(code)) && modifiers.contains(KeyCode(code)))
            XTestFakeKeyEvent(display, KeyCode(code), False, CurrentTime);
    }
    XSync(display, False);
}

bool X11KeySynthesizer::send(SyntheticKey key, bool down)
{
    const std::lock_guard lock(d->lock);
    const KeyCode code = d->keyCodes.value(key, 0);
    if (code == 0)
        return false;
    if (down)
        letGoIfDown(d->display.get(), code);
    const bool sent = XTestFakeKeyEvent(d->display.get(), code, down ? True : False, CurrentTime);
    XSync(d->display.get(), False);
    return sent;
}

// Queued by Xlib and written together by one round trip: a long run takes
// milliseconds, not one round trip per key. XTest's delay has the server
// wait that long before it takes the press.
bool X11KeySynthesizer::sendPresses(SyntheticKey key, qsizetype count, std::chrono::milliseconds apart)
{
    const std::lock_guard lock(d->lock);
    const KeyCode code = d->keyCodes.value(key, 0);
    if (code == 0)
        return false;
    Display *display = d->display.get();
    letGoIfDown(display, code);
    bool sent = true;
    for (qsizetype index = 0; index < count; ++index) {
        const unsigned long delay = index > 0 ? static_cast<unsigned long>(apart.count()) : CurrentTime;
        sent = XTestFakeKeyEvent(display, code, True, delay) && sent;
        sent = XTestFakeKeyEvent(display, code, False, CurrentTime) && sent;
    }
    XSync(display, False);
    return sent;
}

bool X11KeySynthesizer::sendChord(SyntheticKey modifier, SyntheticKey key)
{
    const std::lock_guard lock(d->lock);
    const KeyCode modifierCode = d->keyCodes.value(modifier, 0);
    const KeyCode keyCode = d->keyCodes.value(key, 0);
    if (modifierCode == 0 || keyCode == 0)
        return false;
    Display *display = d->display.get();
    letGoIfDown(display, keyCode);
    // Queued by Xlib and written together by the one XSync below.
    bool sent = XTestFakeKeyEvent(display, modifierCode, True, CurrentTime);
    sent = XTestFakeKeyEvent(display, keyCode, True, CurrentTime) && sent;
    sent = XTestFakeKeyEvent(display, keyCode, False, CurrentTime) && sent;
    sent = XTestFakeKeyEvent(display, modifierCode, False, CurrentTime) && sent;
    XSync(display, False);
    return sent;
}

// An application may keep the focus on a window inside its top-level one.
bool X11KeySynthesizer::hasKeyboardFocus(quint64 window)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(d->focusDisplay.get(), &focus, &revertTo);
    return isWithin(focus, window);
}

bool X11KeySynthesizer::isWithin(quint64 focus, quint64 window)
{
    Display *display = d->focusDisplay.get();
    const Window root = DefaultRootWindow(display);
    Window current = Window(focus);
    while (current != None && current != PointerRoot && current != root) {
        if (current == window)
            return true;
        Window rootOfTree = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &rootOfTree, &parent, &children, &count))
            return false;
        XFree(children);
        current = parent;
    }
    return false;
}

// The lock is let go between looks, so that other calls can type meanwhile.
void X11KeySynthesizer::waitUntilKeysAreUp(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            const std::lock_guard lock(d->lock);
            if (!anyKeyDown(d->display.get()) || std::chrono::steady_clock::now() >= deadline)
                return;
        }
        std::this_thread::sleep_for(keysUpPoll);
    }
}
