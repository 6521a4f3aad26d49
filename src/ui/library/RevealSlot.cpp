#include "ui/library/RevealSlot.h"

#include <QResizeEvent>

#include <cmath>

RevealSlot::RevealSlot(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RevealSlot::setContent(QWidget *content)
{
    if (m_content != content)
        delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->show();
    }
    setRevealed(0);
}

void RevealSlot::setRevealed(qreal fraction)
{
    m_revealed = std::clamp(fraction, 0.0, 1.0);
    updateGeometry();
    placeContent();
}

int RevealSlot::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

QSize RevealSlot::sizeHint() const
{
    const int width = m_content ? m_content->sizeHint().width() : 0;
    return {width, heightForWidth(width)};
}

int RevealSlot::heightForWidth(int width) const
{
    return int(std::lround(m_revealed * contentHeight(width)));
}

void RevealSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void RevealSlot::placeContent()
{
    if (!m_content)
        return;
    const int height = contentHeight(width());
    m_content->setGeometry(0, heightForWidth(width()) - height, width(), height);
}
