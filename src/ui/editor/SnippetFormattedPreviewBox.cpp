#include "ui/editor/SnippetFormattedPreviewBox.h"

#include "rendering/ColorPalette.h"
#include "ui/editor/RoundedPanel.h"
#include "ui/editor/StyledTextDocument.h"
#include "ui/library/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

SnippetFormattedPreviewBox::SnippetFormattedPreviewBox(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("formatted-preview"));
    m_title->setFont(Theme::Font::appCaptionMedium());
    m_title->setForegroundRole(QPalette::PlaceholderText);
    m_text->setObjectName(QStringLiteral("formatted-preview-text"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setMaximumHeight(120);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);

    auto *box = new RoundedPanel({.fill = RoundedPanel::role(QPalette::PlaceholderText, 0.07),
                                     .outline = RoundedPanel::role(QPalette::PlaceholderText, 0.2)},
        this);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    m_text->setParent(box);
    boxLayout->addWidget(m_text);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(m_symbol);
    header->addWidget(m_title);
    header->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addWidget(box);
}

void SnippetFormattedPreviewBox::setTitle(const QString &title, const QString &symbol)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    m_symbol->setPixmap(Theme::symbol(symbol, QStyle::SP_FileIcon).pixmap(12, 12, QIcon::Disabled));
    m_text->setAccessibleName(title);
}

void SnippetFormattedPreviewBox::setText(const StyledText &text)
{
    m_styledText = text;
    showText();
}

void SnippetFormattedPreviewBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours are concrete: a switch between light and dark redraws them.
    if (event->type() == QEvent::PaletteChange)
        showText();
}

void SnippetFormattedPreviewBox::showText()
{
    const ColorPalette colors = Theme::isDark(palette()) ? ColorPalette::dark() : ColorPalette::light();
    // Filled before the view takes it: a document shown while it fills is
    // laid out again after every run.
    auto *document = new QTextDocument(m_text);
    setStyledText(*document, m_styledText, colors);
    // The view deletes its own first document itself; later ones are ours.
    QTextDocument *previous = m_text->document();
    const bool isOurs = previous->parent() == m_text;
    m_text->setDocument(document);
    if (isOurs)
        delete previous;
}

QString SnippetFormattedPreviewBox::title() const
{
    return m_title->text();
}

QString SnippetFormattedPreviewBox::plainText() const
{
    return m_text->toPlainText();
}
