#pragma once

#include "ui/library/ReadableColors.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>

#include <initializer_list>
#include <memory>

class QPainter;
class QWidget;

// The shared vocabulary the program's windows draw with, so that one place
// decides how a role looks. Each token is made on first use (after the
// application object exists), then shared; function-local statics make that
// safe from any thread.
namespace Theme {

// The desktop is in a dark appearance when the palette's window colour is
// dark; a high-contrast dark theme counts as dark too.
bool isDark(const QPalette &palette);

// A colour with one value for light and one for dark appearances. The token
// stays the same object; its components are picked from the palette each
// time it is drawn, so a switch between light and dark recolours it.
class DynamicColor final
{
public:
    DynamicColor(QColor light, QColor dark);

    QColor resolved(const QPalette &palette) const;
    // Resolved against the application's palette.
    QColor current() const;

    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }

    bool operator==(const DynamicColor &) const = default;

private:
    QColor m_light;
    QColor m_dark;
};

// Gives the widget's palette role the token's colour and keeps it in step
// when the application's palette (and so light or dark) changes.
void useColor(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color);
// The same for the colour of a text (WindowText on the widget's background,
// ButtonText on the button's): the token drawn towards the palette's text
// colour as far as it takes to read at 4.5:1. The tokens are the same in
// every theme; the backgrounds are not.
void useTextColor(QWidget *widget, QPalette::ColorRole role, const DynamicColor &color);

// Draws the widget's text in secondaryText() of whatever palette it gets.
void useSecondaryText(QWidget *widget);

// Makes the application palette's placeholder colour, which every view uses
// for its secondary text, secondaryText() of that palette, its link colours
// readable at 4.5:1 and its disabled text colours readable at 3:1, now and
// after each change of the palette
// for as long as the returned keeper lives: desktop themes and Qt's own
// defaults (the placeholder at half the text's strength, a light grey for
// disabled text) often leave them too faint to read.
[[nodiscard]] std::unique_ptr<QObject> keepSecondaryTextReadable();

// A symbol by its freedesktop icon name: the desktop's icon theme, else the
// program's own drawing of that name (resources/icons) in the palette's
// secondary text colour, else the style's.
QIcon symbol(const QString &themeName, QStyle::StandardPixmap fallback);

} // namespace Theme

namespace Theme::Color {

// The program's own accent, orange.
const DynamicColor &appAccent();
// Fill of accent-highlighted boxes.
const DynamicColor &appAccentTint();
const DynamicColor &appValidationSuccess();
const DynamicColor &appValidationError();
// On, running and success states.
const DynamicColor &appSuccess();
// Stopped states.
const DynamicColor &appError();
const DynamicColor &appWarning();
// Separate tokens that copy another one's values.
const DynamicColor &appCompareCurrent();
const DynamicColor &appCompareVersion();
const DynamicColor &appStatExpansions();
const DynamicColor &appStatKeystrokes();

} // namespace Theme::Color

// Text styles scale the desktop's font by the ratio of each style to the body
// style, so the whole program follows the user's font size.
namespace Theme::Font {

const QFont &appBody();
const QFont &appSubheadlineMedium();
const QFont &appCaption();
const QFont &appCaption2();
const QFont &appCaptionMonospaced();
const QFont &appCaption2Monospaced();
const QFont &appCaptionMedium();
// Headings: the desktop's font, semibold.
const QFont &appHeadline();
const QFont &appTitle2();
// Linux desktops ship no rounded design: the desktop's font, bold.
const QFont &appTitleRoundedBold();
const QFont &appTitle3RoundedBold();
// Large symbols drawn with text: light weight.
const QFont &appIconMedium();
const QFont &appIconLarge();
const QFont &appIconHero();

} // namespace Theme::Font

namespace Theme {

// The translucent backdrop of panels, banners and toasts: the palette's window
// colour at 92 % in a rounded rectangle or capsule. Asked to reduce
// transparency, it is the opaque window colour in the same outline.
struct GlassBackground final
{
    enum class Shape { RoundedRect, Capsule };

    bool reduceTransparency = false;
    qreal cornerRadius = 12;
    Shape shape = Shape::RoundedRect;

    QPainterPath outline(const QRectF &rect) const;
    QColor fill(const QPalette &palette) const;
    // Paints the backdrop, antialiased, filling the outline of `rect`.
    void paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const;

    bool operator==(const GlassBackground &) const = default;
};

} // namespace Theme
