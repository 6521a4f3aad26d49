#include "platform/linux/X11InputRecording.h"

#include "base/HandlerList.h"
#include "base/KeyPath.h"

#include <vector>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "platform/linux/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

struct X11InputRecording::Private
{
    X11Display control;
    HandlerList<const void *, PressHandler> listeners;

    // Declared last: ends before the control connection it uses closes.
    std::unique_ptr<X11EventRecording> recording;
};

std::shared_ptr<X11InputRecording> X11InputRecording::create()
{
    auto d = std::make_unique<Private>();
    d->control = openX11Display();
    if (!d->control)
        return nullptr;
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(d->control.get(), &major, &minor))
        return nullptr;
    // Two ranges rather than KeyPress…ButtonPress: releases would wake the
    // process once more per key, and nothing uses them. The focus coming to
    // a window is recorded in line with the keys, as delivered: it tells
    // which window each later key reached.
    using Range = X11EventRecording::EventRange;
    using Source = X11EventRecording::Source;
    std::vector<Range> ranges {{KeyPress, KeyPress}, {ButtonPress, ButtonPress},
        {FocusIn, FocusIn, Source::DeliveredEvents}};
    // So are the requests that change the keyboard's mapping: the keys
    // after one are typed under the new mapping.
    ranges.push_back({X_ChangeKeyboardMapping, X_ChangeKeyboardMapping, Source::CoreRequests});
    ranges.push_back({X_SetModifierMapping, X_SetModifierMapping, Source::CoreRequests});
    int xkbOpcode = 0;
    int xkbEventBase = 0;
    int xkbErrorBase = 0;
    if (XQueryExtension(d->control.get(), "XKEYBOARD", &xkbOpcode, &xkbEventBase, &xkbErrorBase)) {
        ranges.push_back({X_kbSetMap, X_kbSetMap, Source::ExtensionRequests, xkbOpcode});
        ranges.push_back({X_kbGetKbdByName, X_kbGetKbdByName, Source::ExtensionRequests, xkbOpcode});
    }
    d->recording = std::make_unique<X11EventRecording>(
        d->control.get(), std::move(ranges), X11EventRecording::Traffic::EveryKey);
    return std::shared_ptr<X11InputRecording>(new X11InputRecording(std::move(d)));
}

X11InputRecording::X11InputRecording(std::unique_ptr<Private> d)
    : d(std::move(d))
{
    X11EventRecording &recording = *this->d->recording;
    recording.setEventsHandler([this](std::span<const WireEvent> presses) { handOver(presses); });
    connect(&recording, &X11EventRecording::endedBySource, this, [this] {
        this->d->recording->stop();
        emit endedBySource();
    });
}

X11InputRecording::~X11InputRecording() = default;

bool X11InputRecording::listen(const void *listener, PressHandler handler)
{
    if (!d->recording->isRecording() && !d->recording->start())
        return false;
    // Listening again replaces the handler, which may be the one running.
    d->listeners.add(listener, std::move(handler));
    return true;
}

void X11InputRecording::stopListening(const void *listener)
{
    d->listeners.end(listener);
    if (d->listeners.empty())
        d->recording->stop();
}

bool X11InputRecording::catchUp(std::chrono::milliseconds limit)
{
    return d->recording->catchUp(limit);
}

_XDisplay *X11InputRecording::display() const
{
    return d->control.get();
}

VERBATIX_KEY_PATH void X11InputRecording::handOver(std::span<const WireEvent> presses)
{
    // A handler may drop the last owner of this recording.
    const std::shared_ptr<X11InputRecording> alive = shared_from_this();
    // A listener that starts meanwhile hears the next press.
    for (const WireEvent &press : presses)
        d->listeners.callEach([&press](const PressHandler &handler) { handler(press); });
}
