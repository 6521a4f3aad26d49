#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

class QFrame;
class QPushButton;
class QWidget;

// What the transfer dialogs draw with beyond the theme's tokens: the text
// styles derived from them, the secondary and faint fill styles of the
// palette, and the symbols tinted to a colour.
namespace TransferStyle {

QFont title2Medium();
QFont subheadline();
// The theme's fixed-width design at the body size.
QFont monospacedBody(QFont::Weight weight = QFont::Normal);

QColor accent(const QPalette &palette);
QColor secondary(const QPalette &palette);
// The faintest fill of boxes and cards.
QColor quaternaryFill(const QPalette &palette);
QColor withAlpha(QColor color, qreal opacity);

// The desktop's symbol for one of the dialogs' symbol names (their names
// say what they show: "folder", "exclamationmark.triangle"), and the same
// drawn in one colour at a square size.
QIcon symbol(const QString &name);
QPixmap tintedSymbol(const QString &name, int size, const QColor &color, qreal devicePixelRatio);

// A push button that never becomes a dialog's default, so Return presses
// it only while it has the focus.
QPushButton *button(const QString &text, const QString &objectName, QWidget *parent);
QFrame *divider(Qt::Orientation orientation, QWidget *parent);

// Draws a label's text in the given colour.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace TransferStyle
