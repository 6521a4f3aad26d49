#pragma once

#include "platform/Workspace.h"

#include <array>
#include <memory>

class DesktopEntries;

// The frontmost application of an X display, as the window manager names its
// active window (_NET_ACTIVE_WINDOW). The window's own properties tell the
// process, the window class and the desktop entry; changes are heard on a
// connection of the workspace's own, on the main thread.
//
// Activation and desktops go through the window manager's EWMH requests;
// without a window manager the window is raised and focused directly.
class X11Workspace final : public Workspace
{
    Q_OBJECT

public:
    // None without a display.
    static std::unique_ptr<X11Workspace> create();
    ~X11Workspace() override;

    void activate(const RunningApplication &application) override;
    void catchUpOnKeyboardGrabs() override;
    void keepOnAllDesktops(quint64 window) override;
    bool isTerminated(const RunningApplication &application) const override;
    QList<ApplicationListing> runningApplications() override;
    QList<ApplicationListing> installedApplications() const override;

private:
    struct Private;
    explicit X11Workspace(std::unique_ptr<Private> d);

    void readEvents();
    void readActiveWindow();
    // The application a top-level window belongs to; none for a window that
    // names no class.
    std::optional<RunningApplication> applicationOfWindow(unsigned long window);
    // The window's own icon nearest 32 pixels, at most that large; null when
    // it has none.
    QImage windowIcon(unsigned long window) const;
    // Read on first use.
    const DesktopEntries &desktopEntries();
    bool hasEwmhWindowManager() const;
    unsigned long currentServerTime();
    void sendToWindowManager(unsigned long window, const char *message, const std::array<long, 3> &data);

    std::unique_ptr<Private> d;
};
