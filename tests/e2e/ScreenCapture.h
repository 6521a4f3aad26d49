#pragma once

#include "testsupport/EventLoopWait.h"

#include <QImage>

#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The whole screen as the user would see it; a null image when the server
// gives none.
inline QImage screenImage(Display *display)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, root, &attributes);
    XImage *image
        = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage screen(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            screen.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000);
    }
    XDestroyImage(image);
    return screen;
}

// The screen once two captures in a row are alike, or as it is after the
// time-out: a program paints a moment after it reports a change.
inline QImage settledScreenImage(Display *display, std::chrono::milliseconds timeout = std::chrono::seconds(2))
{
    QImage current = screenImage(display);
    waitUntil(
        [&] {
            QImage next = screenImage(display);
            return std::exchange(current, std::move(next)) == current;
        },
        timeout);
    return current;
}
