#pragma once

#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <iostream>
#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A window as the X server holds it (the root window: the whole screen as
// the user sees it); a null image when the server gives none.
inline QImage windowImage(Display *display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    XImage *image
        = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000);
    }
    XDestroyImage(image);
    return picture;
}

inline QImage screenImage(Display *display)
{
    return windowImage(display, DefaultRootWindow(display));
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

// Saves a capture as `name`.png next to the test program, for review; false
// when there was nothing to save or it could not be written.
inline bool saveForReview(const QImage &capture, const QString &name)
{
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
    std::cout << "screenshot: " << path.toStdString() << std::endl;
    return capture.save(path);
}
