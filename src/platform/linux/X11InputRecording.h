#pragma once

#include "platform/linux/X11EventRecording.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <span>

struct _XDisplay;

// The key and button presses of the whole X display in one recording, with
// the focus events delivered to windows and the requests that change the
// keyboard's mapping (as X11EventRecording hands requests over), handed over
// one by one in the order the server processed them: a click made between
// two keys reaches its listeners between them, whoever listens to which. The
// key tap and the pointer click monitors share one; it records while any of
// them listens.
class X11InputRecording final : public QObject, public std::enable_shared_from_this<X11InputRecording>
{
    Q_OBJECT

public:
    using WireEvent = X11EventRecording::WireEvent;
    static constexpr unsigned char requestType = X11EventRecording::requestType;
    // Gets every recorded event, keys and buttons alike; it may stop
    // listening, or end its owner, while it runs.
    using PressHandler = std::function<void(const WireEvent &press)>;

    // None without a display or when it lacks the RECORD extension.
    static std::shared_ptr<X11InputRecording> create();
    ~X11InputRecording() override;

    // Hands every press from now on to the listener's handler, starting the
    // recording if it is not running; false when the display refuses it.
    // Listeners hear a press in the order they began; listening again keeps
    // the place.
    bool listen(const void *listener, PressHandler handler);
    void stopListening(const void *listener);
    // Hands over every press that the server processed before the call;
    // false when the recording did not bring them in time.
    bool catchUp(std::chrono::milliseconds limit);

    // The connection that controls the recording, for the listeners' own
    // short queries on the main thread.
    _XDisplay *display() const;

signals:
    // The display ended the recording without being asked to; the next
    // listen() starts it again.
    void endedBySource();

private:
    struct Private;
    explicit X11InputRecording(std::unique_ptr<Private> d);

    void handOver(std::span<const WireEvent> presses);

    std::unique_ptr<Private> d;
};
