#include "platform/linux/X11KeySynthesizer.h"

#include "base/Logging.h"

#include <QHash>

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

struct ModifierMapDeleter
{
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

} // namespace

struct X11KeySynthesizer::Private
{
    X11Display display;
    QHash<SyntheticKey, KeyCode> keyCodes;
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
    return std::unique_ptr<X11KeySynthesizer>(new X11KeySynthesizer(std::move(d)));
}

X11KeySynthesizer::X11KeySynthesizer(std::unique_ptr<Private> d)
    : d(std::move(d))
{ }

X11KeySynthesizer::~X11KeySynthesizer() = default;

bool X11KeySynthesizer::prepare(const QList<SyntheticKey> &keys)
{
    Display *display = d->display.get();
    // The layout may have changed since the last insertion: Xlib refreshes
    // its copy of the keymap as it reads the change notices.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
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
    Display *display = d->display.get();
    char pressed[32] = {};
    XQueryKeymap(display, pressed);
    const std::unique_ptr<XModifierKeymap, ModifierMapDeleter> modifiers(XGetModifierMapping(display));
    if (!modifiers)
        return;
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        const KeyCode code = modifiers->modifiermap[index];
        if (code != 0 && (pressed[code / 8] & (1 << (code % 8))))
            XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XSync(display, False);
}

bool X11KeySynthesizer::send(SyntheticKey key, bool down)
{
    const KeyCode code = d->keyCodes.value(key, 0);
    if (code == 0)
        return false;
    const bool sent = XTestFakeKeyEvent(d->display.get(), code, down ? True : False, CurrentTime);
    XSync(d->display.get(), False);
    return sent;
}
