#pragma once

#include "platform/PointerClickMonitor.h"

#include <functional>
#include <memory>

// Button presses of the whole X display, recorded through the RECORD
// extension while the monitor exists. Buttons 4 to 7 (the wheel) do not
// count, nor do presses on the top-level windows of this process.
class X11PointerClickMonitor final : public PointerClickMonitor
{
public:
    // None without a display or when the display refuses to record.
    static std::unique_ptr<X11PointerClickMonitor> start(std::function<void()> onClick);
    ~X11PointerClickMonitor() override;

private:
    struct Private;
    explicit X11PointerClickMonitor(std::unique_ptr<Private> d);

    bool isOwnTopLevel(unsigned long rootChild) const;

    std::unique_ptr<Private> d;
};
