#include "ui/editor/FeedbackBox.h"

#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FeedbackBox::FeedbackBox(QWidget *parent)
    : RoundedPanel({}, parent)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_detail(new QLabel(this))
{
    m_title->setFont(Theme::Font::appCaptionMedium());
    m_title->setWordWrap(true);
    m_detail->setFont(Theme::Font::appCaption2());
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    m_detail->setWordWrap(true);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(m_title);
    lines->addWidget(m_detail);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addLayout(lines, 1);
}

void FeedbackBox::showState(
    const Theme::DynamicColor &color, const QIcon &symbol, const QString &title, const QString &detail)
{
    setLook({.fill = [color](const QPalette &palette) {
        QColor fill = color.resolved(palette);
        fill.setAlphaF(0.1f);
        return fill;
    }});
    m_symbol->setPixmap(symbol.pixmap(16, 16));
    Theme::useColor(m_title, QPalette::WindowText, color);
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral(": ") + detail);
}

QString FeedbackBox::title() const
{
    return m_title->text();
}

QString FeedbackBox::detail() const
{
    return m_detail->text();
}
