#include "platform/linux/X11KeyEventTap.h"

#include "base/Logging.h"
#include "platform/linux/XkbKeyDecoder.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <cstring>
#include <utility>
#include <vector>

#include <poll.h>

// Xlib's macros (Bool, None, Status) clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/record.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {
VERBATIX_LOGGING_CATEGORY(lcKeyEventTap, "KeyEventTap")

// How long starting waits for the server to begin recording.
constexpr int recordingStartLimitMs = 2000;

// Where a key event's wire form holds its state field.
constexpr size_t coreStateOffset = 28;

// How long a drain waits for its own mark to come back through the recording.
constexpr int drainLimitMs = 200;

struct ContextDeleter
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};

struct RecordRangeDeleter
{
    void operator()(XRecordRange *range) const { XFree(range); }
};
} // namespace

struct X11KeyEventTap::Private
{
    // Creates and ends recording contexts and hears of keymap changes.
    X11Display control;
    QSocketNotifier *controlNotifier = nullptr;
    int xkbEventBase = 0;
    std::unique_ptr<xkb_context, ContextDeleter> xkbContext;
    int keyboardDevice = -1;
    std::unique_ptr<XkbKeyDecoder> decoder;

    // Receives the recorded events while recording; RECORD gives the data
    // connection over to the recording.
    X11Display data;
    QSocketNotifier *dataNotifier = nullptr;
    XRecordContext recordContext = 0;
    bool recordingStarted = false;
    bool stopping = false;
    // The control connection's requests carry this resource base in the
    // recording; a drain waits for its own no-op to come back.
    XID controlIdBase = 0;
    bool drainMarkSeen = false;
    // Decoded while Xlib reads, delivered once it is done, so that a handler
    // may stop or destroy the tap.
    std::vector<KeyEvent> received;

    xkb_keymap *serverKeymap() const
    {
        return xkb_x11_keymap_new_from_device(
            xkbContext.get(), XGetXCBConnection(control.get()), keyboardDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
};

std::unique_ptr<X11KeyEventTap> X11KeyEventTap::create()
{
    auto d = std::make_unique<Private>();
    d->control = openX11Display();
    if (!d->control)
        return nullptr;
    int recordMajor = 0;
    int recordMinor = 0;
    if (!XRecordQueryVersion(d->control.get(), &recordMajor, &recordMinor)) {
        qCWarning(lcKeyEventTap) << "the display offers no RECORD extension";
        return nullptr;
    }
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
    this->d->controlNotifier
        = new QSocketNotifier(ConnectionNumber(this->d->control.get()), QSocketNotifier::Read, this);
    connect(this->d->controlNotifier, &QSocketNotifier::activated, this, &X11KeyEventTap::readControlEvents);
}

X11KeyEventTap::~X11KeyEventTap()
{
    // Also ends a recording that the display ended by itself.
    stopSource();
    // Before the connection it watches closes.
    delete d->controlNotifier;
}

bool X11KeyEventTap::startSource()
{
    // Drops what a recording that the display ended left behind.
    stopSource();
    d->data = openX11Display();
    if (!d->data)
        return false;
    std::unique_ptr<XRecordRange, RecordRangeDeleter> range(XRecordAllocRange());
    if (!range)
        return false;
    // Releases are left out: nothing above uses them, and each would wake the
    // process once more per key.
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    // The mark of a drain: the server records a request in order with the
    // keys it processed before it.
    range->core_requests.first = X_NoOperation;
    range->core_requests.last = X_NoOperation;
    d->controlIdBase = xcb_get_setup(XGetXCBConnection(d->control.get()))->resource_id_base;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordRange *ranges[] = {range.get()};
    d->recordContext = XRecordCreateContext(d->control.get(), 0, &clients, 1, ranges, 1);
    // The context must exist on the server before the data connection uses it.
    XSync(d->control.get(), False);
    // Enabling may already deliver the start of the recording.
    d->recordingStarted = false;
    if (!d->recordContext
        || !XRecordEnableContextAsync(
            d->data.get(), d->recordContext,
            [](XPointer closure, XRecordInterceptData *data) {
                reinterpret_cast<X11KeyEventTap *>(closure)->handleRecorded(
                    data->category, data->id_base, data->data);
                XRecordFreeData(data);
            },
            reinterpret_cast<XPointer>(this))) {
        qCWarning(lcKeyEventTap) << "the display refused to record key events";
        stopSource();
        return false;
    }
    if (!waitForRecordingStart()) {
        qCWarning(lcKeyEventTap) << "the display did not start recording key events";
        stopSource();
        return false;
    }
    d->dataNotifier = new QSocketNotifier(ConnectionNumber(d->data.get()), QSocketNotifier::Read, this);
    connect(d->dataNotifier, &QSocketNotifier::activated, this, &X11KeyEventTap::readRecordedData);
    readControlEvents();
    // The enable request may already have brought data into Xlib's buffer.
    readRecordedData();
    return true;
}

// An enabled tap sees every key from then on: the recording has begun on
// the server before the tap reports itself enabled.
bool X11KeyEventTap::waitForRecordingStart()
{
    XFlush(d->data.get());
    const QDeadlineTimer deadline(recordingStartLimitMs);
    // Xlib may already hold the reply in its buffer, where the socket no
    // longer shows it.
    XRecordProcessReplies(d->data.get());
    while (!d->recordingStarted && !deadline.hasExpired()) {
        pollfd socket {ConnectionNumber(d->data.get()), POLLIN, 0};
        poll(&socket, 1, int(qMax<qint64>(1, deadline.remainingTime())));
        XRecordProcessReplies(d->data.get());
    }
    return d->recordingStarted;
}

void X11KeyEventTap::stopSource()
{
    d->stopping = true;
    delete d->dataNotifier;
    d->dataNotifier = nullptr;
    if (d->recordContext) {
        XRecordDisableContext(d->control.get(), d->recordContext);
        XRecordFreeContext(d->control.get(), d->recordContext);
        XSync(d->control.get(), False);
        d->recordContext = 0;
    }
    d->data.reset();
    d->stopping = false;
}

// A no-op of the control connection is recorded after every key the server
// processed before it; the recording is read until it brings the no-op back.
// (A round trip alone is not enough: the server may write the recording out
// after the reply.)
void X11KeyEventTap::drainSource()
{
    if (!d->data)
        return;
    d->drainMarkSeen = false;
    XNoOp(d->control.get());
    XSync(d->control.get(), False);
    readControlEvents();
    const QDeadlineTimer deadline(drainLimitMs);
    readRecordedData();
    while (d->data && !d->drainMarkSeen && !deadline.hasExpired()) {
        pollfd socket {ConnectionNumber(d->data.get()), POLLIN, 0};
        poll(&socket, 1, int(qMax<qint64>(1, deadline.remainingTime())));
        readRecordedData();
    }
    if (d->data && !d->drainMarkSeen)
        qCWarning(lcKeyEventTap) << "the key recording did not catch up in time";
}

void X11KeyEventTap::readRecordedData()
{
    if (!d->data)
        return;
    // The server announced a keymap change before it recorded the keys
    // typed under it; take it in first. Whatever else talks to the control
    // connection reads its events up afterwards, so that new ones can only
    // wait in Xlib's queue or on the socket, where a look costs no round trip.
    if (controlHasEvents())
        readControlEvents();
    XRecordProcessReplies(d->data.get());
    const std::vector<KeyEvent> events = std::exchange(d->received, {});
    const QPointer<X11KeyEventTap> alive(this);
    for (const KeyEvent &event : events) {
        if (!alive)
            return;
        deliver(event);
    }
}

void X11KeyEventTap::handleRecorded(int category, unsigned long idBase, const unsigned char *data)
{
    if (category == XRecordEndOfData && !d->stopping) {
        qCWarning(lcKeyEventTap) << "the display ended the key recording";
        // Leaves the data connection to the next start.
        QMetaObject::invokeMethod(
            this, [this] { reportDisabledBySource(); }, Qt::QueuedConnection);
        return;
    }
    if (category == XRecordStartOfData)
        d->recordingStarted = true;
    if (category == XRecordFromClient && data && data[0] == X_NoOperation) {
        d->drainMarkSeen = d->drainMarkSeen || idBase == d->controlIdBase;
        return;
    }
    if (category != XRecordFromServer || !data)
        return;
    // A recorded event is the wire form of the X event, in this client's
    // byte order: its type, the key code, and at offset 28 the modifiers and
    // group in effect before the key.
    if ((data[0] & 0x7F) != KeyPress)
        return;
    quint16 coreState = 0;
    std::memcpy(&coreState, data + coreStateOffset, sizeof coreState);
    d->received.push_back(d->decoder->decodePress(data[1], coreState));
}

bool X11KeyEventTap::controlHasEvents() const
{
    if (XEventsQueued(d->control.get(), QueuedAlready) > 0)
        return true;
    pollfd socket {ConnectionNumber(d->control.get()), POLLIN, 0};
    return poll(&socket, 1, 0) > 0 && (socket.revents & POLLIN);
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
