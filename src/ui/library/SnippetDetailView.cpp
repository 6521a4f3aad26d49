#include "ui/library/SnippetDetailView.h"

#include "ui/library/Theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QWidget *noSelection(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("no-selection"));
    view->setAccessibleName(SnippetDetailView::tr("No snippet selected. Select a snippet to view and edit it."));
    auto *icon = new QLabel(view);
    icon->setPixmap(Theme::symbol(QStringLiteral("insert-text"), QStyle::SP_FileIcon).pixmap(40, 40, QIcon::Disabled));
    auto *title = new QLabel(SnippetDetailView::tr("No Selection"), view);
    title->setFont(Theme::Font::appTitle2());
    auto *description = new QLabel(SnippetDetailView::tr("Select a snippet to view and edit it."), view);
    description->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

} // namespace

SnippetDetailView::SnippetDetailView(QWidget *parent)
    : QWidget(parent)
    , m_placeholder(noSelection(this))
    , m_details(new QWidget(this))
    , m_title(new QLabel(m_details))
    , m_abbreviation(new QLabel(m_details))
    , m_content(new QPlainTextEdit(m_details))
{
    setObjectName(QStringLiteral("snippet-detail"));
    m_title->setObjectName(QStringLiteral("snippet-detail-title"));
    m_title->setFont(Theme::Font::appHeadline());
    m_title->setWordWrap(true);
    m_abbreviation->setFont(Theme::Font::appCaptionMonospaced());
    m_abbreviation->setForegroundRole(QPalette::PlaceholderText);
    m_content->setObjectName(QStringLiteral("snippet-detail-content"));
    m_content->setReadOnly(true);
    m_content->setAccessibleName(tr("Content"));
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(16, 16, 16, 16);
    details->addWidget(m_title);
    details->addWidget(m_abbreviation);
    details->addWidget(m_content, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    layout->addWidget(m_details);
    showSnippet(std::nullopt);
}

void SnippetDetailView::showSnippet(const std::optional<Snippet> &snippet)
{
    m_placeholder->setVisible(!snippet);
    m_details->setVisible(snippet.has_value());
    if (!snippet)
        return;
    m_title->setText(snippet->displayTitle());
    m_abbreviation->setText(snippet->abbreviation);
    if (m_content->toPlainText() != snippet->content)
        m_content->setPlainText(snippet->content);
}
