#pragma once

#include "testsupport/EventLoopWait.h"

#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <iostream>
#include <utility>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The screen's rectangle `area` as the user sees it. The root window is read,
// never a window of its own: the server answers that with BadMatch, which
// ends the test program, while part of the window is off the screen or the
// window has shrunk since its size was read.
inline QImage screenArea(Display *display, const QRect &area)
{
    const Screen *screen = DefaultScreenOfDisplay(display);
    const QRect shown = area.intersected(QRect(0, 0, WidthOfScreen(screen), HeightOfScreen(screen)));
    if (shown.isEmpty())
        return {};
    XImage *image = XGetImage(display, DefaultRootWindow(display), shown.x(), shown.y(), unsigned(shown.width()),
        unsigned(shown.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(shown.size(), QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            picture.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000);
    }
    XDestroyImage(image);
    return picture;
}

// A window's part of the screen; a null image while it is not shown.
inline QImage windowImage(Display *display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return {};
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return screenArea(display, QRect(x, y, attributes.width, attributes.height));
}

inline QImage screenImage(Display *display)
{
    const Screen *screen = DefaultScreenOfDisplay(display);
    return screenArea(display, QRect(0, 0, WidthOfScreen(screen), HeightOfScreen(screen)));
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
