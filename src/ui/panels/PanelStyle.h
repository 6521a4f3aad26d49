#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStyle>

class QFrame;
class QWidget;

// Text styles and symbols of the panels, derived from the desktop's font,
// palette and icon theme, so that they follow the user's desktop.
namespace PanelStyle {

// Labels above controls: one point below the desktop's font.
QFont subheadline();
QFont subheadlineMedium();
// Small print: two points below; the second caption three points below.
QFont caption();
// Small section labels: the caption at medium weight.
QFont captionMedium();
QFont caption2();
// Key names in hints: the second caption in the desktop's fixed-width font.
QFont caption2Monospaced();

// The palette's secondary text strength (Theme::secondaryText()).
QColor secondaryColor(const QPalette &palette);

// Small print that must stay readable, such as a footer's key hints: the
// text colour drawn a quarter of the way towards the window's, which keeps
// it clearly apart from the background in light and dark palettes alike
// (the palette's disabled and placeholder colours are meant to recede).
QColor footerTextColor(const QPalette &palette);
void useFooterText(QWidget *widget);

// A thin horizontal line between a panel's parts.
QFrame *divider(QWidget *parent);

// The icon theme's symbol, else the style's own.
QIcon symbol(const QString &themeName, QStyle::StandardPixmap fallback);

} // namespace PanelStyle
