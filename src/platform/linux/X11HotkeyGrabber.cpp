#include "platform/linux/X11HotkeyGrabber.h"

#include "base/Logging.h"
#include "platform/linux/XkbKeyNames.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <span>
#include <vector>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"
#include "platform/linux/X11ErrorTrap.h"
#include "platform/linux/X11EventWatch.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcHotkeyGrabber, "HotkeyGrabber")

struct ModifierMapDeleter
{
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

struct KeyboardDeleter
{
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

} // namespace

struct X11HotkeyGrabber::Private
{
    X11Display display;
    // Deleted before the display closes.
    QObject *eventWatch = nullptr;
    Window root = None;
    // X key code by XKB key name ("AC01"), from the server's keymap.
    QHash<QByteArray, KeyCode> keyCodesByName;
    // The reverse, to name the key of a press.
    QHash<KeyCode, quint16> virtualKeyCodes;
    unsigned int superMask = Mod4Mask;
    unsigned int altMask = Mod1Mask;
    unsigned int numLockMask = 0;
    unsigned int scrollLockMask = 0;
    // What is grabbed for each claimed combination.
    QHash<HotkeyCombination, std::pair<KeyCode, unsigned int>> grabs;

    unsigned int maskOf(KeyModifiers modifiers) const
    {
        unsigned int mask = 0;
        if (modifiers & KeyModifier::Shift)
            mask |= ShiftMask;
        if (modifiers & KeyModifier::Control)
            mask |= ControlMask;
        if (modifiers & KeyModifier::Option)
            mask |= altMask;
        if (modifiers & KeyModifier::Command)
            mask |= superMask;
        return mask;
    }

    KeyModifiers modifiersOf(unsigned int state) const
    {
        KeyModifiers modifiers;
        if (state & ShiftMask)
            modifiers |= KeyModifier::Shift;
        if (state & ControlMask)
            modifiers |= KeyModifier::Control;
        if (state & altMask)
            modifiers |= KeyModifier::Option;
        if (state & superMask)
            modifiers |= KeyModifier::Command;
        return modifiers;
    }

    // Every mix of the lock modifiers, none first.
    std::vector<unsigned int> lockVariants() const
    {
        std::vector<unsigned int> variants {0};
        for (const unsigned int lock : {unsigned(LockMask), numLockMask, scrollLockMask}) {
            if (lock == 0)
                continue;
            const size_t count = variants.size();
            for (size_t index = 0; index < count; ++index)
                variants.push_back(variants[index] | lock);
        }
        return variants;
    }

    void readKeyNames()
    {
        keyCodesByName.clear();
        virtualKeyCodes.clear();
        const std::unique_ptr<XkbDescRec, KeyboardDeleter> keyboard(XkbGetMap(display.get(), 0, XkbUseCoreKbd));
        if (!keyboard || XkbGetNames(display.get(), XkbKeyNamesMask, keyboard.get()) != Success || !keyboard->names
            || !keyboard->names->keys)
            return;
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const char *name = keyboard->names->keys[code].name;
            const QByteArray keyName(name, int(strnlen(name, XkbKeyNameLength)));
            keyCodesByName.insert(keyName, KeyCode(code));
            if (const std::optional<quint16> virtualKeyCode = XkbKeyNames::virtualKeyCodeFor(keyName.toStdString()))
                virtualKeyCodes.insert(KeyCode(code), *virtualKeyCode);
        }
    }

    // Which of Mod1 to Mod5 carry Super, Alt, Num Lock and Scroll Lock.
    void readModifierMasks()
    {
        superMask = altMask = numLockMask = scrollLockMask = 0;
        const std::unique_ptr<XModifierKeymap, ModifierMapDeleter> map(XGetModifierMapping(display.get()));
        if (!map)
            return;
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
            for (int index = 0; index < map->max_keypermod; ++index) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + index];
                if (code == 0)
                    continue;
                const unsigned int mask = 1u << modifier;
                switch (XkbKeycodeToKeysym(display.get(), code, 0, 0)) {
                case XK_Super_L:
                case XK_Super_R:
                    superMask |= mask;
                    break;
                case XK_Alt_L:
                case XK_Alt_R:
                    altMask |= mask;
                    break;
                case XK_Num_Lock:
                    numLockMask |= mask;
                    break;
                case XK_Scroll_Lock:
                    scrollLockMask |= mask;
                    break;
                default:
                    break;
                }
            }
        }
        // Layouts without such keys still have the usual masks.
        if (superMask == 0)
            superMask = Mod4Mask;
        if (altMask == 0)
            altMask = Mod1Mask;
    }

    // The key of the combination on the keyboard as it is now; 0 without one.
    KeyCode keyCodeOf(HotkeyCombination combination) const
    {
        const char *name = XkbKeyNames::forVirtualKeyCode(combination.keyCode);
        return name ? keyCodesByName.value(QByteArray(name)) : 0;
    }

    std::optional<HotkeyGrabFailure> grabVariants(KeyCode code, unsigned int mask)
    {
        const std::vector<unsigned int> variants = lockVariants();
        X11ErrorTrap trap(display.get());
        // One variant at a time, so that a refusal names the variants to give back.
        for (size_t index = 0; index < variants.size(); ++index) {
            XGrabKey(display.get(), code, mask | variants[index], root, False, GrabModeAsync, GrabModeAsync);
            if (const unsigned char error = trap.error(); error != Success) {
                // A variant refused leaves none behind; the refused one is not ours.
                ungrabVariants(code, mask, std::span(variants).first(index));
                return error == BadAccess ? HotkeyGrabFailure::TakenByAnotherProgram : HotkeyGrabFailure::Unavailable;
            }
        }
        return std::nullopt;
    }

    void ungrabVariants(KeyCode code, unsigned int mask, std::span<const unsigned int> variants)
    {
        for (const unsigned int variant : variants)
            XUngrabKey(display.get(), code, mask | variant, root);
    }
};

std::unique_ptr<X11HotkeyGrabber> X11HotkeyGrabber::create()
{
    auto d = std::make_unique<Private>();
    d->display = openX11Display();
    if (!d->display)
        return nullptr;
    d->root = DefaultRootWindow(d->display.get());
    d->readKeyNames();
    d->readModifierMasks();
    return std::unique_ptr<X11HotkeyGrabber>(new X11HotkeyGrabber(std::move(d)));
}

X11HotkeyGrabber::X11HotkeyGrabber(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    this->d->eventWatch = watchX11Events(this->d->display.get(), this, [this] { readEvents(); });
}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    // Closing the connection ends its grabs; said explicitly all the same.
    const std::vector<unsigned int> variants = d->lockVariants();
    for (const auto &[code, mask] : std::as_const(d->grabs))
        d->ungrabVariants(code, mask, variants);
    XSync(d->display.get(), False);
    delete d->eventWatch;
}

std::optional<HotkeyGrabFailure> X11HotkeyGrabber::grab(HotkeyCombination combination)
{
    const KeyCode code = d->keyCodeOf(combination);
    if (code == 0)
        return HotkeyGrabFailure::NoSuchKey;
    const unsigned int mask = d->maskOf(combination.modifiers);
    const std::optional<HotkeyGrabFailure> failure = d->grabVariants(code, mask);
    if (!failure)
        d->grabs.insert(combination, {code, mask});
    return failure;
}

void X11HotkeyGrabber::ungrab(HotkeyCombination combination)
{
    const auto grab = d->grabs.find(combination);
    if (grab == d->grabs.end())
        return;
    {
        X11ErrorTrap trap(d->display.get());
        d->ungrabVariants(grab->first, grab->second, d->lockVariants());
    }
    d->grabs.erase(grab);
}

void X11HotkeyGrabber::readEvents()
{
    // Following a new mapping waits for the server's answers: what came
    // meanwhile is queued, and read on.
    while (takeEvents())
        renewKeyboardMapping();
}

bool X11HotkeyGrabber::takeEvents()
{
    Display *display = d->display.get();
    bool mappingChanged = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            mappingChanged = true;
        } else if (event.type == KeyPress) {
            const quint16 virtualKeyCode = d->virtualKeyCodes.value(KeyCode(event.xkey.keycode), VirtualKeyCode::none);
            reportPress(HotkeyCombination::of(virtualKeyCode, d->modifiersOf(event.xkey.state)), event.xkey.time);
        }
    }
    return mappingChanged;
}

void X11HotkeyGrabber::renewKeyboardMapping()
{
    const QHash<HotkeyCombination, std::pair<KeyCode, unsigned int>> previous = std::exchange(d->grabs, {});
    const std::vector<unsigned int> previousVariants = d->lockVariants();
    d->readKeyNames();
    d->readModifierMasks();
    const bool locksMoved = d->lockVariants() != previousVariants;
    // Most notices leave every key where it was (the X server sends one each
    // time another keyboard, such as the synthetic keys' own, takes over):
    // those grabs stay in force, so that no press slips past meanwhile.
    QList<HotkeyCombination> moved;
    {
        X11ErrorTrap trap(d->display.get());
        for (auto grab = previous.cbegin(); grab != previous.cend(); ++grab) {
            if (!locksMoved && *grab == std::pair(d->keyCodeOf(grab.key()), d->maskOf(grab.key().modifiers))) {
                d->grabs.insert(grab.key(), *grab);
                continue;
            }
            d->ungrabVariants(grab->first, grab->second, previousVariants);
            moved << grab.key();
        }
    }
    // Taken again only once every moved grab is given back, since one may
    // move onto the key another leaves.
    for (const HotkeyCombination &combination : std::as_const(moved)) {
        if (grab(combination))
            qCWarning(lcHotkeyGrabber) << "a shortcut could not follow its key to the new keyboard mapping";
    }
}
