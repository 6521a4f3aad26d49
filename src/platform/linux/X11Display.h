#pragma once

#include <X11/Xlib.h>

#include <memory>

// One Xlib connection to the display, closed with its owner. Each back end
// opens its own, so that no one else's requests or event handling interleave
// with its reads.
struct X11DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using X11Display = std::unique_ptr<Display, X11DisplayCloser>;

// $DISPLAY's server, or null when there is none to reach.
inline X11Display openX11Display()
{
    return X11Display(XOpenDisplay(nullptr));
}
