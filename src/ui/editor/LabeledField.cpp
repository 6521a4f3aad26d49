#include "ui/editor/LabeledField.h"

#include "ui/library/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont captionFont()
{
    QFont font = Theme::Font::appSubheadlineMedium();
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

LabeledField::LabeledField(const QString &label, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(label, this))
    , m_content(content)
{
    m_caption->setFont(captionFont());
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    m_caption->setBuddy(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_caption);
    layout->addWidget(content, 0, Qt::AlignLeft);
    // A stretching control (a text field) fills the width; others keep their size.
    if (content->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        layout->setAlignment(content, {});
}

QString LabeledField::label() const
{
    return m_caption->text();
}

void LabeledField::setLabel(const QString &label)
{
    m_caption->setText(label);
}
