#include "ui/panels/HintItem.h"

#include "ui/panels/PanelStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int keysPaddingX = 4;
constexpr int keysPaddingY = 2;
constexpr int keysCornerRadius = 4;
constexpr qreal keysFillOpacity = 0.10;
constexpr int spacing = 4;

} // namespace

HintItem::HintItem(const QString &keys, const QString &action, QWidget *parent)
    : QWidget(parent)
    , m_keys(keys)
    , m_action(action)
{
    setObjectName(QStringLiteral("hint-item"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HintItem::setAction(const QString &action)
{
    if (action == m_action)
        return;
    m_action = action;
    updateGeometry();
    update();
}

QRect HintItem::keysBox() const
{
    const QFontMetrics metrics(PanelStyle::caption2Monospaced());
    return QRect(0, 0, metrics.horizontalAdvance(m_keys) + 2 * keysPaddingX, metrics.height() + 2 * keysPaddingY);
}

QSize HintItem::sizeHint() const
{
    const QRect box = keysBox();
    const QFontMetrics action(PanelStyle::caption());
    return QSize(box.width() + spacing + action.horizontalAdvance(m_action), std::max(box.height(), action.height()));
}

void HintItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect box = keysBox();
    box.moveTop((height() - box.height()) / 2);

    // The keys in the full text colour on their faint box, the action a
    // little lighter: both stay readable on the footer's background.
    const QColor keys = palette().color(QPalette::Active, QPalette::WindowText);
    QColor fill = keys;
    fill.setAlphaF(keysFillOpacity);
    QPainterPath rounded;
    rounded.addRoundedRect(box, keysCornerRadius, keysCornerRadius);
    painter.fillPath(rounded, fill);

    painter.setFont(PanelStyle::caption2Monospaced());
    painter.setPen(keys);
    painter.drawText(box, Qt::AlignCenter, m_keys);

    const QRect actionArea(box.right() + 1 + spacing, 0, width() - box.width() - spacing, height());
    painter.setFont(PanelStyle::caption());
    painter.setPen(PanelStyle::footerTextColor(palette()));
    painter.drawText(actionArea, Qt::AlignLeft | Qt::AlignVCenter, m_action);
}

void HintItem::changeEvent(QEvent *event)
{
    // Sizes follow the desktop's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
