#include "ui/editor/VersionHistoryView.h"

#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "ui/editor/VersionDetail.h"
#include "ui/editor/VersionRow.h"
#include "ui/library/Confirmation.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A centred symbol, title and line, spoken as one sentence.
QWidget *emptyState(const QString &objectName, const QString &iconName, QStyle::StandardPixmap fallback,
    const QString &title, const QString &line, const QString &spoken)
{
    auto *state = new QWidget;
    state->setObjectName(objectName);
    state->setAccessibleName(spoken);
    auto *symbol = new QLabel(state);
    symbol->setPixmap(Theme::symbol(iconName, fallback).pixmap(48, 48));
    symbol->setAlignment(Qt::AlignCenter);
    auto *titleLabel = new QLabel(title, state);
    titleLabel->setFont(DialogParts::scaled(QFont(), 1.25, QFont::Medium));
    titleLabel->setAlignment(Qt::AlignCenter);
    auto *lineLabel = new QLabel(line, state);
    lineLabel->setFont(Theme::Font::appSubheadlineMedium());
    lineLabel->setAlignment(Qt::AlignCenter);
    lineLabel->setWordWrap(true);
    lineLabel->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(state);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(symbol);
    layout->addWidget(titleLabel);
    layout->addWidget(lineLabel);
    layout->addStretch();
    return state;
}

} // namespace

VersionHistoryView::VersionHistoryView(Snippet snippet, Collaborators collaborators, QWidget *parent)
    : QDialog(parent)
    , m_snippet(std::move(snippet))
    , m_collaborators(std::move(collaborators))
{
    setObjectName(QStringLiteral("version-history"));
    setWindowTitle(tr("Version History"));
    setMinimumSize(600, 400);
    resize(700, 500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(DialogParts::divider());
    layout->addWidget(makeBody(), 1);
    layout->addWidget(DialogParts::divider());
    layout->addWidget(makeFooter());
    connect(&m_collaborators.snippets, &SnippetStore::snippetsChanged, this, &VersionHistoryView::reload);
    reload();
}

QWidget *VersionHistoryView::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("version-history-header"));
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::AlternateBase);
    auto *title = new QLabel(tr("Version History"), header);
    title->setFont(Theme::Font::appHeadline());
    auto *label = new QLabel(m_snippet.label, header);
    label->setObjectName(QStringLiteral("version-history-snippet-label"));
    label->setFont(Theme::Font::appSubheadlineMedium());
    label->setForegroundRole(QPalette::PlaceholderText);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(label);
    auto *row = new QHBoxLayout(header);
    row->addLayout(titles);
    row->addStretch();
    row->addWidget(DialogParts::closeButton(*this));
    return header;
}

QWidget *VersionHistoryView::makeBody()
{
    m_body = new QStackedWidget(this);
    m_body->addWidget(emptyState(QStringLiteral("version-history-empty"), QStringLiteral("document-open-recent"),
        QStyle::SP_BrowserReload, tr("No Version History"),
        tr("Changes to this snippet will be saved here automatically."),
        tr("No version history. Changes to this snippet will be saved here automatically.")));

    auto *split = new QWidget(m_body);
    m_list = new QListWidget(split);
    m_list->setObjectName(QStringLiteral("version-history-list"));
    m_list->setAccessibleName(tr("Versions"));
    m_list->setMinimumWidth(200);
    m_list->setMaximumWidth(300);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_shownVersions.size())
            selectVersion(m_shownVersions[row]);
    });
    m_detail = new QStackedWidget(split);
    m_detail->setMinimumWidth(300);
    m_detail->addWidget(emptyState(QStringLiteral("version-history-no-selection"), QStringLiteral("text-x-generic"),
        QStyle::SP_FileIcon, tr("Select a Version"), tr("Choose a version from the list to preview it."),
        tr("Select a version from the list to preview it.")));
    auto *row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_list, 1);
    auto *line = DialogParts::divider();
    line->setFrameShape(QFrame::VLine);
    row->addWidget(line);
    row->addWidget(m_detail, 2);
    m_body->addWidget(split);
    return m_body;
}

QWidget *VersionHistoryView::makeFooter()
{
    auto *footer = new QWidget(this);
    m_count = new QLabel(footer);
    m_count->setObjectName(QStringLiteral("version-history-count"));
    m_count->setFont(Theme::Font::appCaption());
    m_count->setForegroundRole(QPalette::PlaceholderText);
    auto *close = new QPushButton(tr("Close"), footer);
    close->setObjectName(QStringLiteral("version-history-close-button"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_restore = new QPushButton(tr("Restore This Version"), footer);
    m_restore->setObjectName(QStringLiteral("version-history-restore-button"));
    m_restore->setAccessibleDescription(tr("Replaces the current snippet content with this version"));
    m_restore->setDefault(true);
    connect(m_restore, &QPushButton::clicked, this, &VersionHistoryView::confirmRestore);
    auto *row = new QHBoxLayout(footer);
    row->addWidget(m_count);
    row->addStretch();
    row->addWidget(close);
    row->addWidget(m_restore);
    return footer;
}

void VersionHistoryView::reload()
{
    m_shownVersions = m_collaborators.versions.versions(m_snippet.id);
    if (const std::optional<Snippet> current = m_collaborators.snippets.snippet(m_snippet.id))
        m_snippet = *current;
    m_count->setText(tr("%n versions", nullptr, int(m_shownVersions.size())));
    m_body->setCurrentIndex(m_shownVersions.isEmpty() ? 0 : 1);

    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const QDateTime now = m_collaborators.clock();
    int selectedRow = -1;
    for (const SnippetVersion &version : std::as_const(m_shownVersions)) {
        auto *item = new QListWidgetItem(m_list);
        auto *row = new VersionRow(version, m_snippet, now);
        item->setSizeHint(row->sizeHint());
        item->setData(Qt::AccessibleTextRole, row->accessibleName());
        m_list->setItemWidget(item, row);
        if (m_selected && m_selected->id == version.id)
            selectedRow = m_list->count() - 1;
    }
    if (selectedRow < 0)
        m_selected.reset();
    m_list->setCurrentRow(selectedRow);
    showDetail();
}

void VersionHistoryView::selectVersion(const std::optional<SnippetVersion> &version)
{
    m_selected = version;
    const QSignalBlocker blocker(m_list);
    const auto shown = std::find_if(m_shownVersions.cbegin(), m_shownVersions.cend(),
        [&](const SnippetVersion &candidate) { return version && candidate.id == version->id; });
    m_list->setCurrentRow(shown == m_shownVersions.cend() ? -1 : int(shown - m_shownVersions.cbegin()));
    showDetail();
}

void VersionHistoryView::showDetail()
{
    m_restore->setVisible(m_selected.has_value());
    while (m_detail->count() > 1) {
        QWidget *old = m_detail->widget(1);
        m_detail->removeWidget(old);
        old->deleteLater();
    }
    if (!m_selected) {
        m_detail->setCurrentIndex(0);
        return;
    }
    m_detail->setCurrentIndex(m_detail->addWidget(new VersionDetail(*m_selected, m_snippet)));
}

void VersionHistoryView::confirmRestore()
{
    if (!m_selected)
        return;
    askToConfirm(this, tr("Restore Version"),
        tr("This will replace the current snippet content with this version. The current version will be "
           "saved to history before restoring."),
        tr("Restore"), [this] {
            if (!m_selected)
                return;
            const SnippetVersion version = *m_selected;
            if (m_collaborators.onRestore)
                m_collaborators.onRestore(version);
            accept();
        });
}
