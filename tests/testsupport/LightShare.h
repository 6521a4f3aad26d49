#pragma once

#include <QColor>
#include <QImage>

// The share of a picture's pixels that are light (HSL lightness above 60 %):
// near 1 for a window drawn in a light palette, near 0 for one that follows
// a dark palette everywhere.
inline double lightShare(const QImage &picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    qint64 light = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            if (QColor(pixels.pixel(x, y)).lightnessF() > 0.6)
                ++light;
        }
    }
    const qint64 all = qint64(pixels.width()) * pixels.height();
    return all == 0 ? 0.0 : double(light) / double(all);
}
