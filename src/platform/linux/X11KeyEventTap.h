#pragma once

#include "platform/KeyEventTap.h"

#include <memory>

class X11InputRecording;

// Key presses of the whole X display, taken from the display's input
// recording and decoded under the live keyboard layout, on the main thread.
//
// Keys that XTest synthesises are recorded like typed ones. Applications on a
// Wayland compositor are not seen.
class X11KeyEventTap final : public KeyEventTap
{
    Q_OBJECT

public:
    // None without a display or recording, or when the display lacks the XKB
    // extension.
    static std::unique_ptr<X11KeyEventTap> create(std::shared_ptr<X11InputRecording> recording);
    ~X11KeyEventTap() override;

protected:
    bool startSource() override;
    void stopSource() override;
    void drainSource() override;

private:
    struct Private;
    explicit X11KeyEventTap(std::unique_ptr<Private> d);

    void takeInKeymapChange();
    void readControlEvents();
    void reloadKeymap();
    void handlePress(const unsigned char *press);
    void handleFocusIn(const unsigned char *focusIn);

    std::unique_ptr<Private> d;
};
