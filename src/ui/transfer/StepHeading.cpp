#include "ui/transfer/StepHeading.h"

#include "ui/library/Theme.h"
#include "ui/transfer/TransferStyle.h"

#include <QLabel>
#include <QVBoxLayout>

StepHeading::StepHeading(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_prompt(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    m_title->setFont(TransferStyle::title2Medium());
    m_prompt->setWordWrap(true);
    Theme::useSecondaryText(m_prompt);
    for (QLabel *label : {m_symbol, m_title, m_prompt}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}

void StepHeading::showHeading(const QPixmap &symbol, const QString &title, const QString &prompt)
{
    m_symbol->setPixmap(symbol);
    m_title->setText(title);
    m_prompt->setText(prompt);
}
