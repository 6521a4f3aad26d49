#include "ui/library/EmptySnippetListView.h"

#include "ui/library/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptySnippetListView::EmptySnippetListView(QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_buttons(new QWidget(this))
{
    setObjectName(QStringLiteral("empty-snippet-list"));
    m_symbol->setFixedSize(80, 80);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setAccessibleName(QString());

    QFont titleFont = Theme::Font::appTitle2();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("empty-message"));
    m_message->setFont(Theme::Font::appBody());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setForegroundRole(QPalette::PlaceholderText);

    auto *create = new QPushButton(
        Theme::symbol(QStringLiteral("list-add"), QStyle::SP_FileDialogNewFolder), tr("Create Snippet"), m_buttons);
    create->setObjectName(QStringLiteral("empty-create-snippet-button"));
    create->setDefault(true);
    create->setMinimumHeight(32);
    auto *import = new QPushButton(
        Theme::symbol(QStringLiteral("document-import"), QStyle::SP_DialogOpenButton), tr("Import"), m_buttons);
    import->setObjectName(QStringLiteral("empty-import-button"));
    import->setFlat(true);
    import->setFont(Theme::Font::appCaption());
    connect(create, &QPushButton::clicked, this, &EmptySnippetListView::createSnippetRequested);
    connect(import, &QPushButton::clicked, this, &EmptySnippetListView::importRequested);
    auto *buttonLayout = new QVBoxLayout(m_buttons);
    buttonLayout->setSpacing(12);
    buttonLayout->addWidget(create, 0, Qt::AlignHCenter);
    buttonLayout->addWidget(import, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(m_title, 0, Qt::AlignHCenter);
    texts->addWidget(m_message, 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addStretch();
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addLayout(texts);
    layout->addWidget(m_buttons, 0, Qt::AlignHCenter);
    layout->addStretch();
    setSearchText(QString());
}

void EmptySnippetListView::setSearchText(const QString &searchText)
{
    const bool searching = !searchText.isEmpty();
    const QIcon icon = searching ? Theme::symbol(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView)
                                 : Theme::symbol(QStringLiteral("format-text-blockquote"), QStyle::SP_FileIcon);
    m_symbol->setPixmap(icon.pixmap(48, 48, QIcon::Disabled));
    m_title->setText(searching ? tr("No Results") : tr("No Snippets Yet"));
    m_message->setText(searching ? tr("No snippets match '") + searchText + u'\''
                                 : tr("Create your first snippet to start typing faster."));
    fitMessage();
    m_buttons->setVisible(!searching);
    setAccessibleName(searching ? tr("No results for ") + searchText : tr("No snippets yet"));
}

void EmptySnippetListView::fitMessage()
{
    // At most 240 wide and as tall as its lines: a centred layout gives a
    // wrapped label only its guessed size, which cut the message short.
    const QRect lines = m_message->fontMetrics().boundingRect(
        QRect(0, 0, maxMessageWidth, QWIDGETSIZE_MAX), Qt::AlignCenter | Qt::TextWordWrap, m_message->text());
    const int width = lines.width() + 1;
    m_message->setFixedSize(width, m_message->heightForWidth(width));
}
