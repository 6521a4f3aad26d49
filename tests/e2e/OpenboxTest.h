#pragma once

#include "DesktopTest.h"
#include "Openbox.h"
#include "testsupport/HelperProcess.h"
#include "testsupport/TypingTarget.h"

#include <string>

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
            << "openbox did not start (scripts/install-deps installs it): "
            << (m_windowManager.state() == QProcess::NotRunning
                       ? "it exited with " + std::to_string(m_windowManager.exitCode())
                       : std::string("it runs but has not marked the root window"));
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

    // Brings the window in front. A request the window manager gets before
    // it manages the window is dropped, so it is repeated until it is.
    void activate(unsigned long window)
    {
        const auto inFront = [&] {
            if (activeWindow() == window)
                return true;
            this->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
            return false;
        };
        ASSERT_TRUE(waitUntil(inFront)) << "the window did not come forward";
    }

    // Activates the target's window and focuses its field. A window of an
    // earlier test may still be going away and take the activation back, and
    // a loaded machine may lose the first request: a few attempts.
    bool focusTarget(TypingTarget &target, const QString &field)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            this->run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(target.windowId())});
            if (target.focus(field))
                return true;
        }
        return false;
    }

    Display *display = nullptr;

private:
    QProcess m_windowManager;
};
