#include "ui/editor/WarningLabel.h"

#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

WarningLabel::WarningLabel(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
{
    auto *symbol = new QLabel(this);
    const int side = QFontMetrics(Theme::Font::appCaption()).height();
    symbol->setPixmap(Theme::symbol(QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning).pixmap(side, side));
    symbol->setAccessibleName(QString());
    m_text->setFont(Theme::Font::appCaption());
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The warning colour as far as it reads on the window behind it.
    Theme::useTextColor(m_text, QPalette::WindowText, Theme::Color::appWarning());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
}

QString WarningLabel::text() const
{
    return m_text->text();
}

void WarningLabel::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}
