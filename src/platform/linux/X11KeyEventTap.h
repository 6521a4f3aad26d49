#pragma once

#include "platform/KeyEventTap.h"

#include <memory>

// Key presses of the whole X display, recorded through the RECORD extension on
// connections of the tap's own and decoded under the live keyboard layout.
// Recorded data is read when its socket becomes readable, on the main thread.
//
// Keys that XTest synthesises are recorded like typed ones. Applications on a
// Wayland compositor are not seen.
class X11KeyEventTap final : public KeyEventTap
{
    Q_OBJECT

public:
    // None without a display, or when it lacks the RECORD or XKB extension.
    static std::unique_ptr<X11KeyEventTap> create();
    ~X11KeyEventTap() override;

protected:
    bool startSource() override;
    void stopSource() override;
    void drainSource() override;

private:
    struct Private;
    explicit X11KeyEventTap(std::unique_ptr<Private> d);

    bool waitForRecordingStart();
    bool controlHasEvents() const;
    void readControlEvents();
    void readRecordedData();
    void reloadKeymap();
    void handleRecorded(int category, unsigned long idBase, const unsigned char *data);

    std::unique_ptr<Private> d;
};
