#pragma once

#include "testsupport/DesktopSession.h"
#include "testsupport/HelperProcess.h"

#include <QProcess>

#include <benchmark/benchmark.h>

// Xlib's macros clash with Qt's names: X11 comes last.
#include "e2e/Openbox.h"

// Openbox managing the tests' own display for as long as this lives, and a
// connection of the benchmark's own to that display.
class OpenboxDesktop final
{
public:
    explicit OpenboxDesktop(const DesktopSession &session)
        : m_display(XOpenDisplay(nullptr))
        , m_isRunning(m_display && startOpenbox(m_windowManager, session.environment(), m_display))
    { }
    ~OpenboxDesktop()
    {
        stopHelperProcess(m_windowManager);
        if (m_display)
            XCloseDisplay(m_display);
    }
    OpenboxDesktop(const OpenboxDesktop &) = delete;
    OpenboxDesktop &operator=(const OpenboxDesktop &) = delete;

    // False when the display could not be opened or openbox did not start;
    // the benchmark is then marked skipped with the reason.
    bool isRunningOrSkip(benchmark::State &state) const
    {
        if (!m_isRunning)
            state.SkipWithError("openbox did not start (scripts/install-deps installs it)");
        return m_isRunning;
    }
    Display *display() const { return m_display; }

private:
    Display *m_display;
    QProcess m_windowManager;
    bool m_isRunning;
};
