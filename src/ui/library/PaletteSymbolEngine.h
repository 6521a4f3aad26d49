#pragma once

#include <QIcon>
#include <QIconEngine>

// One of the program's own one-colour drawings, painted in the application
// palette's secondary text colour of the moment (its disabled one for a
// disabled control, the highlighted text's on a selected row), so that it
// reads on light and dark palettes alike; the drawing's own stroke colour,
// fixed for a light window, only gives the shape.
class PaletteSymbolEngine final : public QIconEngine
{
public:
    explicit PaletteSymbolEngine(QIcon drawing);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

private:
    QIcon m_drawing;
};
