#include "ui/editor/VersionHistoryView.h"

#include "base/CountedNoun.h"
#include "storage/SnippetStore.h"
#include "storage/SnippetVersionStore.h"
#include "ui/editor/VersionDetail.h"
#include "ui/editor/VersionRow.h"
#include "ui/editor/model/VersionListModel.h"
#include "ui/library/Confirmation.h"
#include "ui/library/DialogParts.h"
#include "ui/library/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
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
    m_versions = new VersionListModel(this);
    m_list = new QListView(split);
    m_list->setObjectName(QStringLiteral("version-history-list"));
    m_list->setAccessibleName(tr("Versions"));
    m_list->setMinimumWidth(200);
    m_list->setMaximumWidth(300);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new VersionRow(m_list));
    m_list->setModel(m_versions);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (!current.isValid())
            return;
        const SnippetVersion &version = m_versions->versions().at(current.row());
        // The list following the selection calls back here.
        if (!m_selected || m_selected->id != version.id)
            selectVersion(version);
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
    if (const std::optional<Snippet> current = m_collaborators.snippets.snippet(m_snippet.id))
        m_snippet = *current;
    m_versions->setVersions(m_collaborators.versions.versions(m_snippet.id), m_snippet, m_collaborators.clock());
    const int count = m_versions->rowCount();
    m_count->setText(countedNoun(count, u"version", u"versions"));
    m_body->setCurrentIndex(count == 0 ? 0 : 1);
    if (m_selected && m_versions->rowOf(m_selected->id) < 0)
        m_selected.reset();
    showSelectionInList();
    showDetail();
}

void VersionHistoryView::selectVersion(const std::optional<SnippetVersion> &version)
{
    m_selected = version;
    showSelectionInList();
    showDetail();
}

void VersionHistoryView::showSelectionInList()
{
    const int row = m_selected ? m_versions->rowOf(m_selected->id) : -1;
    if (row < 0) {
        m_list->selectionModel()->clear();
        return;
    }
    m_list->selectionModel()->setCurrentIndex(m_versions->index(row), QItemSelectionModel::ClearAndSelect);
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
