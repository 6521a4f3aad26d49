#include "platform/linux/X11KeySynthesizer.h"

#include "base/Logging.h"
#include "platform/linux/X11PressedKeys.h"
#include "platform/linux/X11UserKeyboardHold.h"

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

struct ModifierMapDeleter
{
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

using ModifierMap = std::unique_ptr<XModifierKeymap, ModifierMapDeleter>;

bool isModifier(const XModifierKeymap &modifiers, KeyCode code)
{
    for (int index = 0; index < 8 * modifiers.max_keypermod; ++index) {
        if (modifiers.modifiermap[index] == code)
            return true;
    }
    return false;
}

// Whether a key other than a modifier is down on any keyboard.
bool anyKeyDown(Display *display, const XModifierKeymap &modifiers)
{
    const X11PressedKeys pressed(display);
    for (int code = 8; code < 256; ++code) {
        if (pressed.isDown(KeyCode(code)) && !isModifier(modifiers, KeyCode(code)))
            return true;
    }
    return false;
}

// Xlib refreshes its copy of the keymap as it reads the change notices.
void refreshKeymap(XEvent &event)
{
    if (event.type == MappingNotify)
        XRefreshKeyboardMapping(&event.xmapping);
}

} // namespace

struct X11KeySynthesizer::Private
{
    // Held by every call: the user's keys are held and let go from the main
    // thread while an insertion's thread types.
    std::mutex lock;
    X11Display display;
    std::unique_ptr<X11UserKeyboardHold> userKeyboards;
    QHash<SyntheticKey, KeyCode> keyCodes;
    bool holdsKeys = false;
};

std::unique_ptr<X11KeySynthesizer> X11KeySynthesizer::create()
{
    auto d = std::make_unique<Private>();
    d->display = openX11Display();
    if (!d->display)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(d->display.get(), &eventBase, &errorBase, &major, &minor)) {
        qCWarning(lcKeySynthesizer) << "the display offers no XTEST extension";
        return nullptr;
    }
    d->userKeyboards = std::make_unique<X11UserKeyboardHold>(d->display.get());
    return std::unique_ptr<X11KeySynthesizer>(new X11KeySynthesizer(std::move(d)));
}

X11KeySynthesizer::X11KeySynthesizer(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

// The hold ends before the connection it was made on.
X11KeySynthesizer::~X11KeySynthesizer()
{
    d->userKeyboards.reset();
}

bool X11KeySynthesizer::prepare(const QList<SyntheticKey> &keys)
{
    const std::lock_guard lock(d->lock);
    Display *display = d->display.get();
    // The layout may have changed since the last insertion.
    d->userKeyboards->collect(refreshKeymap);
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
    const ModifierMap modifiers(XGetModifierMapping(display));
    if (!modifiers)
        return;
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        const KeyCode code = modifiers->modifiermap[index];
        if (code != 0 && pressed.isDown(code))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XSync(display, False);
}

bool X11KeySynthesizer::send(SyntheticKey key, bool down)
{
    const std::lock_guard lock(d->lock);
    const KeyCode code = d->keyCodes.value(key, 0);
    if (code == 0)
        return false;
    const bool sent = XTestFakeKeyEvent(d->display.get(), code, down ? True : False, CurrentTime);
    XSync(d->display.get(), False);
    return sent;
}

bool X11KeySynthesizer::sendChord(SyntheticKey modifier, SyntheticKey key, bool holdUserKeys)
{
    const std::lock_guard lock(d->lock);
    const KeyCode modifierCode = d->keyCodes.value(modifier, 0);
    const KeyCode keyCode = d->keyCodes.value(key, 0);
    if (modifierCode == 0 || keyCode == 0)
        return false;
    Display *display = d->display.get();
    // Queued by Xlib and written together by the one XSync below.
    bool sent = XTestFakeKeyEvent(display, modifierCode, True, CurrentTime);
    sent = XTestFakeKeyEvent(display, keyCode, True, CurrentTime) && sent;
    sent = XTestFakeKeyEvent(display, keyCode, False, CurrentTime) && sent;
    sent = XTestFakeKeyEvent(display, modifierCode, False, CurrentTime) && sent;
    if (!holdUserKeys) {
        XSync(display, False);
        return sent;
    }
    // A synchronous grab freezes the keyboard: the server queues its keys
    // until the grab ends and then delivers them to the focus as usual. The
    // grab's request goes out with the chord's, so no key falls between.
    d->holdsKeys = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeSync, CurrentTime)
        == GrabSuccess;
    if (!d->holdsKeys)
        qCDebug(lcKeySynthesizer) << "the keyboard is grabbed elsewhere; keys typed during the paste are not held";
    return sent;
}

void X11KeySynthesizer::releaseUserKeys()
{
    const std::lock_guard lock(d->lock);
    if (!std::exchange(d->holdsKeys, false))
        return;
    XUngrabKeyboard(d->display.get(), CurrentTime);
    XSync(d->display.get(), False);
}

bool X11KeySynthesizer::holdUserKeys()
{
    const std::lock_guard lock(d->lock);
    return d->userKeyboards->hold();
}

void X11KeySynthesizer::letUserKeysGo()
{
    const std::lock_guard lock(d->lock);
    d->userKeyboards->letGo(refreshKeymap);
}

// An application may keep the focus on a window inside its top-level one.
bool X11KeySynthesizer::hasKeyboardFocus(quint64 window)
{
    const std::lock_guard lock(d->lock);
    Display *display = d->display.get();
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    const Window root = DefaultRootWindow(display);
    while (focus != None && focus != PointerRoot && focus != root) {
        if (focus == window)
            return true;
        Window rootOfTree = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &rootOfTree, &parent, &children, &count))
            return false;
        XFree(children);
        focus = parent;
    }
    return false;
}

// While the user's keyboards are held, none of their keys can reach the
// window: a key still down was pressed before and combines with nothing.
// The lock is let go between looks, so that a hold can be taken meanwhile.
void X11KeySynthesizer::waitUntilKeysAreUp(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            const std::lock_guard lock(d->lock);
            if (d->userKeyboards->isHolding())
                return;
            Display *display = d->display.get();
            const ModifierMap modifiers(XGetModifierMapping(display));
            if (!modifiers || !anyKeyDown(display, *modifiers) || std::chrono::steady_clock::now() >= deadline)
                return;
        }
        std::this_thread::sleep_for(keysUpPoll);
    }
}
