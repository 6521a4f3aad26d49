#pragma once

#include <QColor>
#include <QPalette>

#include <initializer_list>

// How far a colour must stand out from what lies behind it to be read, and
// the secondary text colours that follow from that. Pure colour arithmetic.
namespace Theme {

// Secondary text reads a tenth above the least contrast, for the light tints
// that boxes and selected rows lay under it.
inline constexpr double tintMargin = 1.1;

// WCAG's contrast of two opaque colours, from 1 (equal) to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `color` moved towards `strong` just as far as it takes to stand out from
// each of `backgrounds` by `minimum`; `strong` itself when nothing less does.
QColor readableOn(
    const QColor &color, std::initializer_list<QColor> backgrounds, const QColor &strong, double minimum = 4.5);

// Text that says less than the main text (captions, abbreviations under a
// title, empty states, placeholders): the palette's placeholder colour where
// it reads on the window and base colours at 4.5:1 (3:1 for the disabled
// group), else the text colour mixed towards them as far as it still does.
QColor secondaryText(const QPalette &palette, QPalette::ColorGroup group = QPalette::Active);

// The same strength for text drawn on a colour of its own (a selected
// row): `text` mixed towards `background` as far as it still reads.
QColor secondaryOn(const QColor &text, const QColor &background);

} // namespace Theme
