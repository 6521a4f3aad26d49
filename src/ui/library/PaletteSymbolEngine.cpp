#include "ui/library/PaletteSymbolEngine.h"

#include "ui/library/ReadableColors.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace {

QColor symbolColor(QIcon::Mode mode)
{
    const QPalette palette = QApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return Theme::secondaryText(palette, QPalette::Disabled);
    case QIcon::Selected:
        return palette.color(QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        break;
    }
    return Theme::secondaryText(palette);
}

} // namespace

PaletteSymbolEngine::PaletteSymbolEngine(QIcon drawing)
    : m_drawing(std::move(drawing))
{ }

void PaletteSymbolEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
}

QPixmap PaletteSymbolEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap PaletteSymbolEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // The shape in its own colour, then every drawn pixel recoloured with
    // its coverage kept.
    QPixmap shape = m_drawing.pixmap(size, scale, QIcon::Normal, state);
    if (shape.isNull())
        return shape;
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(), shape.size()), symbolColor(mode));
    return shape;
}

QSize PaletteSymbolEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return m_drawing.actualSize(size, mode, state);
}

QList<QSize> PaletteSymbolEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_drawing.availableSizes(mode, state);
}

QIconEngine *PaletteSymbolEngine::clone() const
{
    return new PaletteSymbolEngine(m_drawing);
}

QString PaletteSymbolEngine::key() const
{
    return QStringLiteral("PaletteSymbolEngine");
}
