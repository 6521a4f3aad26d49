#pragma once

#include "DesktopTest.h"
#include "Openbox.h"
#include "testsupport/HelperProcess.h"

// A test on the program's own desktop run by openbox: focus hand-back and
// focus-stealing prevention are the window manager's, so they are tested
// against a real one.
template <typename Base = ::testing::Test> class OpenboxTestOn : public DesktopTestOn<Base>
{
protected:
    void SetUp() override
    {
        DesktopTestOn<Base>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        ASSERT_TRUE(startOpenbox(m_windowManager, this->session.environment(), display))
            << "openbox did not start (scripts/install-deps installs it)";
    }

    void TearDown() override
    {
        stopHelperProcess(m_windowManager);
        if (display)
            XCloseDisplay(display);
        display = nullptr;
        DesktopTestOn<Base>::TearDown();
    }

    unsigned long activeWindow() { return ::activeWindow(display); }

    Display *display = nullptr;

private:
    QProcess m_windowManager;
};
