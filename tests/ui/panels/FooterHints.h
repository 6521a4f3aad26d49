#pragma once

#include "ui/panels/HintItem.h"
#include "ui/panels/PanelStyle.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

// The key hints a panel shows, left to right as the user reads them, each as
// "<keys> <action>".
inline QList<const HintItem *> visibleHints(const QWidget &panel)
{
    QList<const HintItem *> hints;
    for (const HintItem *hint : panel.findChildren<HintItem *>()) {
        if (hint->isVisibleTo(&panel))
            hints.append(hint);
    }
    std::sort(hints.begin(), hints.end(), [&panel](const HintItem *a, const HintItem *b) {
        return a->mapTo(&panel, QPoint()).x() < b->mapTo(&panel, QPoint()).x();
    });
    return hints;
}

inline QStringList footerHints(const QWidget &panel)
{
    QStringList texts;
    for (const HintItem *hint : visibleHints(panel))
        texts.append(hint->keys() + u' ' + hint->action());
    return texts;
}

// The least contrast of small text that reads well (WCAG's AA level).
constexpr double readableContrast = 4.5;

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &color) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// How far the pixel that stands out most in `part` stands out from the
// part's most common colour, its background.
inline double strongestContrastIn(const QImage &image, const QRect &part)
{
    std::map<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    if (counts.empty())
        return 0;
    const QColor background(
        std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })->first);
    double strongest = 1;
    for (const auto &[pixel, count] : counts)
        strongest = std::max(strongest, contrastRatio(QColor(pixel), background));
    return strongest;
}

// The contrast of the faintest part of the panel's key hints as drawn over
// the panel's window colour: for each hint, its keys on their box and its
// action on the footer. 0 without hints.
inline double weakestHintContrast(QWidget &panel)
{
    if (visibleHints(panel).isEmpty())
        return 0;
    QImage image(panel.size(), QImage::Format_RGB32);
    image.fill(panel.palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, panel.grab());
    }
    double weakest = std::numeric_limits<double>::infinity();
    for (const HintItem *hint : visibleHints(panel)) {
        const QRect area(hint->mapTo(&panel, QPoint()), hint->size());
        const int keysWidth = QFontMetrics(PanelStyle::caption2Monospaced()).horizontalAdvance(hint->keys()) + 8;
        weakest = std::min(weakest, strongestContrastIn(image, area.adjusted(0, 0, keysWidth - area.width(), 0)));
        if (!hint->action().isEmpty())
            weakest = std::min(weakest, strongestContrastIn(image, area.adjusted(keysWidth + 4, 0, 0, 0)));
    }
    return weakest;
}
