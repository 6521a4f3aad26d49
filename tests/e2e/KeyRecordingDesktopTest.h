#pragma once

// Xlib's macros clash with Qt's names: the recording window, which brings
// X11, comes after the desktop fixture.
#include "e2e/DesktopTest.h"
#include "e2e/KeyRecordingWindow.h"

#include <memory>

// A desktop with a window of the test's own that has the keyboard focus and
// records the keys it receives, on a display connection of the test's own.
class KeyRecordingDesktopTest : public DesktopTest
{
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        window = std::make_unique<KeyRecordingWindow>(display);
        ASSERT_TRUE(window->isReady());
    }

    void TearDown() override
    {
        window.reset();
        if (display)
            XCloseDisplay(display);
        DesktopTest::TearDown();
    }

    KeyCode code(KeySym symbol) const { return XKeysymToKeycode(display, symbol); }

    Display *display = nullptr;
    std::unique_ptr<KeyRecordingWindow> window;
};
