#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>

class QWidget;

// Measures how well every text a window draws stands out from what lies
// behind it. Each visible widget is drawn on its own into a recorder that
// keeps the texts it draws (with their pen, font and place); the background
// of each text is the most common colour of its box in a picture of the
// whole window. Texts drawn into pictures first are not seen.
namespace TextContrast {

struct DrawnText
{
    QString text;
    // The widget that drew it: its object name, else its class.
    QString widget;
    // In the window's coordinates, cut to the part of the widget on show.
    QRect area;
    // The same, whole: where the text would go were nothing cut, and the
    // part of its widget on show.
    QRect drawnArea;
    QRect shownArea;
    QColor color;
    QColor background;
    bool isLarge = false;
    bool isDisabled = false;
    double contrast = 0;

    // WCAG's AA level: 4.5:1, or 3:1 for large and disabled text.
    double required() const { return isLarge || isDisabled ? 3.0 : 4.5; }
    // "<ratio> <widget> "<text>" <colour> on <background>", for messages.
    QString describe() const;
};

double ratio(const QColor &a, const QColor &b);

// Every text the shown window draws, measured.
QList<DrawnText> measure(QWidget &window);

// The palettes the windows are checked in. Light: Fusion's. Dark: Breeze
// Dark's window, view, button, text and link colours. High contrast: white
// on black. The desktop theme owns its selection colours, which the style
// shades as it likes; these palettes pick ones whose text reads.
QPalette lightPalette();
QPalette darkPalette();
QPalette highContrastPalette();

// Sets the application's palette and tells every listener, as the desktop
// does when the user switches themes.
void switchApplicationPalette(const QPalette &palette);

} // namespace TextContrast
