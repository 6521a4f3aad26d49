#include "ui/library/SelectionMark.h"

#include "ui/library/ReadableColors.h"

#include <QPainter>
#include <QPainterPath>

namespace SelectionMark {

namespace {

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

std::optional<QColor> outline(const QPalette &palette, const QColor &around)
{
    const QColor selection = palette.color(QPalette::Highlight);
    if (Theme::contrastRatio(selection, around) >= neighbourContrast)
        return std::nullopt;
    // A tenth to spare: the outline's edge blends into the rows beside it.
    return Theme::readableOn(selection, {around}, palette.color(QPalette::Text), neighbourContrast * Theme::tintMargin);
}

void paint(QPainter &painter, const QRectF &rect, const QPalette &palette, const QColor &around, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded(rect, radius), palette.color(QPalette::Highlight));
    painter.restore();
    paintOutline(painter, rect, palette, around, radius);
}

void paintOutline(QPainter &painter, const QRectF &rect, const QPalette &palette, const QColor &around, qreal radius)
{
    const std::optional<QColor> colour = outline(palette, around);
    if (!colour)
        return;
    painter.save();
    // Straight edges stay crisp: a smoothed one is a blend of both colours.
    painter.setRenderHint(QPainter::Antialiasing, radius > 0);
    // Inside the row, so that neighbours do not paint over it.
    const qreal inset = outlineWidth / 2;
    painter.setPen(QPen(*colour, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset)));
    painter.restore();
}

} // namespace SelectionMark
