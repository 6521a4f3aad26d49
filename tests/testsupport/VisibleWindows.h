#pragma once

#include <QList>
#include <QString>

#include <chrono>

// What of a window a search compares: its title (WM_NAME), the class part of
// its WM_CLASS, or the process id its client gives in _NET_WM_PID, in
// decimal.
enum class WindowTrait { Name, Class, ProcessId };

// The viewable windows of the X display `display` ($DISPLAY when empty)
// whose trait matches `pattern`, a regular expression compared without
// regard to case, in the order xdotool's search gives them. Windows that are
// destroyed during the walk are passed over, so the other programs' windows
// coming and going never fail it.
QList<unsigned long> visibleWindows(WindowTrait trait, const QString &pattern, const QString &display = {});

// The first viewable window whose title matches `pattern`, or 0.
unsigned long visibleWindowNamed(const QString &pattern);

// The first such window once one shows, or 0 when none has within
// `timeout`, stretched by the suite's time scale.
unsigned long waitForVisibleWindow(WindowTrait trait, const QString &pattern,
    std::chrono::milliseconds timeout = std::chrono::seconds(30), const QString &display = {});
