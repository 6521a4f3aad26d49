#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>

#include <optional>

class QPainter;

// How a list shows the row the user is on (selected, or current under the
// keyboard): the palette's selection colour, with its text colour on it.
// Dark themes often pair a deep blue selection with a dark window, which
// hardly stands apart from the rows around it; there the row is outlined in
// the selection colour drawn towards the text colour as far as it takes to
// stand out from its neighbours at 3:1.
namespace SelectionMark {

// What a selection must stand out from its neighbours by (WCAG's least
// contrast for parts of a control that tell its state).
inline constexpr double neighbourContrast = 3.0;
inline constexpr qreal outlineWidth = 2;

// The outline's colour when `around` (the colour of the unselected rows)
// calls for one; none when the selection colour stands out already.
std::optional<QColor> outline(const QPalette &palette, const QColor &around);

// Fills `rect` with the selection colour (rounded by `radius`) and outlines
// it where `around` calls for it.
void paint(QPainter &painter, const QRectF &rect, const QPalette &palette, const QColor &around, qreal radius = 0);

// Only the outline, for rows whose fill the style has drawn.
void paintOutline(
    QPainter &painter, const QRectF &rect, const QPalette &palette, const QColor &around, qreal radius = 0);

} // namespace SelectionMark
