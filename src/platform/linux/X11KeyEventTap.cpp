#include "platform/linux/X11KeyEventTap.h"

#include "base/KeyPath.h"
#include "base/Logging.h"
#include "base/SideThreadReadWatch.h"
#include "platform/linux/X11InputRecording.h"
#include "platform/linux/XkbKeyDecoder.h"

#include <cstring>
#include <utility>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeyEventTap, "KeyEventTap")

// Where a key event's wire form holds its state field.
constexpr size_t coreStateOffset = 28;
// Where a focus event's wire form holds its window and its mode.
constexpr size_t focusWindowOffset = 4;
constexpr size_t focusModeOffset = 8;

// How long a drain waits for the recording to catch up.
constexpr std::chrono::milliseconds drainLimit(200);

struct ContextDeleter
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};
} // namespace

struct X11KeyEventTap::Private
{
    // Hears of keymap changes, which are rare: watched off the main loop,
    // which turns for every key.
    X11Display control;
    SideThreadReadWatch *controlWatch = nullptr;
    int xkbEventBase = 0;
    std::unique_ptr<xkb_context, ContextDeleter> xkbContext;
    int keyboardDevice = -1;
    std::unique_ptr<XkbKeyDecoder> decoder;
    std::shared_ptr<X11InputRecording> recording;
    bool listening = false;

    xkb_keymap *serverKeymap() const
    {
        return xkb_x11_keymap_new_from_device(
            xkbContext.get(), XGetXCBConnection(control.get()), keyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
};

std::unique_ptr<X11KeyEventTap> X11KeyEventTap::create(std::shared_ptr<X11InputRecording> recording)
{
    if (!recording)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->recording = std::move(recording);
    d->control = openX11Display();
    if (!d->control)
        return nullptr;
    int xkbOpcode = 0;
    int xkbError = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(d->control.get(), &xkbOpcode, &d->xkbEventBase, &xkbError, &xkbMajor, &xkbMinor)) {
        qCWarning(lcKeyEventTap) << "the display offers no XKB extension";
        return nullptr;
    }
    xcb_connection_t *connection = XGetXCBConnection(d->control.get());
    d->keyboardDevice = xkb_x11_get_core_keyboard_device_id(connection);
    d->xkbContext.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (d->keyboardDevice < 0 || !d->xkbContext)
        return nullptr;
    // Selected before the keymap is read, so that no change slips between.
    XkbSelectEvents(d->control.get(), XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    xkb_keymap *keymap = d->serverKeymap();
    if (!keymap)
        return nullptr;
    d->decoder = std::make_unique<XkbKeyDecoder>(keymap, xkb_state_new(keymap));
    return std::unique_ptr<X11KeyEventTap>(new X11KeyEventTap(std::move(d)));
}

X11KeyEventTap::X11KeyEventTap(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    this->d->controlWatch = new SideThreadReadWatch(
        ConnectionNumber(this->d->control.get()), [this] { readControlEvents(); }, this);
    connect(this->d->recording.get(), &X11InputRecording::endedBySource, this, [this] {
        if (!this->d->listening)
            return;
        stopSource();
        reportDisabledBySource();
    });
}

X11KeyEventTap::~X11KeyEventTap()
{
    stopSource();
    // Before the connection it watches closes.
    delete d->controlWatch;
}

// An enabled tap sees every key from then on: the recording has begun on
// the server before the tap reports itself enabled.
bool X11KeyEventTap::startSource()
{
    d->listening
        = d->recording->listen(this, [this](const X11InputRecording::WireEvent &press) { handlePress(press.data()); });
    if (!d->listening) {
        qCWarning(lcKeyEventTap) << "the display refused to record key events";
        return false;
    }
    readControlEvents();
    return true;
}

void X11KeyEventTap::stopSource()
{
    d->recording->stopListening(this);
    d->listening = false;
}

// Keys that the server processed before the call may still wait in the
// recording; it is read until it has caught up with the call.
void X11KeyEventTap::drainSource()
{
    if (!d->listening)
        return;
    XSync(d->control.get(), False);
    readControlEvents();
    if (!d->recording->catchUp(drainLimit))
        qCWarning(lcKeyEventTap) << "the key recording did not catch up in time";
}

VERBATIX_KEY_PATH void X11KeyEventTap::handlePress(const unsigned char *press)
{
    // A recorded event is the wire form of the X event, in this client's
    // byte order: its type, the key code, and at offset 28 the modifiers and
    // group in effect before the key.
    if (press[0] == X11InputRecording::requestType) {
        takeInKeymapChange();
        return;
    }
    if ((press[0] & 0x7F) == FocusIn) {
        handleFocusIn(press);
        return;
    }
    if ((press[0] & 0x7F) != KeyPress)
        return;
    quint16 coreState = 0;
    std::memcpy(&coreState, press + coreStateOffset, sizeof coreState);
    // The handler may stop or destroy the tap: nothing after it.
    deliver(d->decoder->decodePress(press[1], coreState));
}

// The window itself became the focus (not one of its ancestors or the
// window under the pointer), and for good (not for a grab's time only).
void X11KeyEventTap::handleFocusIn(const unsigned char *focusIn)
{
    const int detail = focusIn[1];
    const int mode = focusIn[focusModeOffset];
    if (detail != NotifyAncestor && detail != NotifyInferior && detail != NotifyNonlinear)
        return;
    if (mode != NotifyNormal && mode != NotifyWhileGrabbed)
        return;
    quint32 window = 0;
    std::memcpy(&window, focusIn + focusWindowOffset, sizeof window);
    deliverFocus(window);
}

// Another client asked to change the keyboard's mapping, ahead of the keys
// typed under it in the recording. The server has carried the request out by
// the time a round trip comes back, and the change's notice to this
// connection with it; a request that changed nothing brings none.
void X11KeyEventTap::takeInKeymapChange()
{
    XSync(d->control.get(), False);
    readControlEvents();
}

void X11KeyEventTap::readControlEvents()
{
    // XPending also picks up events that replies read on the way, such as
    // those of reading a new keymap: it looks again after each.
    bool keymapChanged = true;
    while (keymapChanged) {
        keymapChanged = false;
        while (XPending(d->control.get()) > 0) {
            XEvent event;
            XNextEvent(d->control.get(), &event);
            if (event.type == d->xkbEventBase)
                keymapChanged = true;
        }
        if (keymapChanged)
            reloadKeymap();
    }
}

void X11KeyEventTap::reloadKeymap()
{
    xkb_keymap *keymap = d->serverKeymap();
    if (!keymap) {
        qCWarning(lcKeyEventTap) << "cannot read the display's keymap; keeping the previous one";
        return;
    }
    d->decoder->replaceKeymap(keymap, xkb_state_new(keymap));
}
