#include "ui/editor/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(std::move(look))
{ }

void RoundedPanel::setLook(Look look)
{
    m_look = std::move(look);
    update();
}

RoundedPanel::PaletteColor RoundedPanel::role(QPalette::ColorRole role, qreal opacity)
{
    return [role, opacity](const QPalette &palette) {
        QColor color = palette.color(role);
        color.setAlphaF(float(color.alphaF() * opacity));
        return color;
    };
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_look.outline ? m_look.outlineWidth / 2 : 0;
    const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(bounds, m_look.cornerRadius, m_look.cornerRadius);
    if (m_look.fill)
        painter.fillPath(path, m_look.fill(palette()));
    if (m_look.outline) {
        QPen pen(m_look.outline(palette()), m_look.outlineWidth);
        if (m_look.dashLength > 0)
            pen.setDashPattern({m_look.dashLength / m_look.outlineWidth, m_look.dashLength / m_look.outlineWidth});
        painter.strokePath(path, pen);
    }
}
