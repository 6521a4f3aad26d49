#pragma once

#include "platform/PointerClickMonitor.h"

#include <functional>
#include <memory>

class X11InputRecording;

// Button presses of the whole X display, taken from the display's input
// recording while the monitor exists, in order with the keys that the key
// tap takes from it. Buttons 4 to 7 (the wheel) do not count, nor do presses
// on the top-level windows of this process.
class X11PointerClickMonitor final : public PointerClickMonitor
{
public:
    // None without a recording or when the display refuses to record.
    static std::unique_ptr<X11PointerClickMonitor> start(
        std::shared_ptr<X11InputRecording> recording, std::function<void()> onClick);
    ~X11PointerClickMonitor() override;

private:
    X11PointerClickMonitor(std::shared_ptr<X11InputRecording> recording, std::function<void()> onClick);

    void handlePress(const unsigned char *press);
    bool isOwnTopLevel(unsigned long rootChild) const;

    std::shared_ptr<X11InputRecording> m_recording;
    std::function<void()> m_onClick;
};
