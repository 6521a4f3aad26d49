#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <iostream>

// Xlib's macros clash with Qt's names: X11 comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Saves the whole screen as the user would see it, as `name`.png next to the
// test program, for review; false when the screen could not be read or saved.
inline bool saveDesktopScreenshot(Display *display, const QString &name)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, root, &attributes);
    XImage *image
        = XGetImage(display, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    QImage screen(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x)
            screen.setPixel(x, y, QRgb(XGetPixel(image, x, y)) | 0xFF000000);
    }
    XDestroyImage(image);
    const QString path = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".png");
    std::cout << "screenshot: " << path.toStdString() << std::endl;
    return screen.save(path);
}
