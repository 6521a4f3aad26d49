#include "ui/library/SnippetList.h"

#include "base/CountedNoun.h"
#include "base/NotificationBus.h"
#include "storage/SnippetStore.h"
#include "ui/library/Confirmation.h"
#include "ui/library/EmptySnippetListView.h"
#include "ui/library/SnippetListModel.h"
#include "ui/library/SnippetListViewModel.h"
#include "ui/library/SnippetRowDelegate.h"
#include "ui/library/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString sortTitle(SnippetSortOrder order)
{
    switch (order) {
    case SnippetSortOrder::Name:
        return SnippetList::tr("Name");
    case SnippetSortOrder::Abbreviation:
        return SnippetList::tr("Abbreviation");
    case SnippetSortOrder::DateModified:
        return SnippetList::tr("Date Modified");
    case SnippetSortOrder::UseCount:
        return SnippetList::tr("Use Count");
    }
    return {};
}

QWidget *loadingView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setAccessibleName(SnippetList::tr("Loading snippets"));
    auto *spinner = new QProgressBar(view);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(120);
    auto *text = new QLabel(SnippetList::tr("Loading snippets..."), view);
    text->setFont(Theme::Font::appCaption());
    text->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

} // namespace

SnippetList::SnippetList(SnippetListViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_model(new SnippetListModel(viewModel, this))
{
    setMinimumWidth(250);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("snippet-list"));
    m_list->setAccessibleName(tr("Snippet list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SnippetRowDelegate([this] { return m_viewModel.searchText(); }, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setFrameShape(QFrame::NoFrame);
    connect(m_list, &QListView::customContextMenuRequested, this, &SnippetList::showContextMenu);
    // Help and the welcome promise it: a snippet is copied without
    // Assistive Typing. A single click only selects, so that looking
    // through the list leaves the clipboard alone.
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_viewModel.isViewingRecentlyDeleted())
            copyContent(m_model->snippetAt(index.row()));
    });
    // The list's own key, as in file managers: no text field uses it here.
    auto *remove = new QShortcut(QKeySequence::Delete, m_list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &SnippetList::deleteRequested);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_showingSelection || !current.isValid())
            return;
        changeSelection(m_model->snippetAt(current.row()));
    });

    m_empty = new EmptySnippetListView(this);
    connect(m_empty, &EmptySnippetListView::importRequested, this, &SnippetList::importRequested);
    connect(m_empty, &EmptySnippetListView::createSnippetRequested, this,
        [this] { emit snippetCreated(m_viewModel.createNewSnippet()); });
    m_loading = loadingView(this);
    m_body = new QStackedWidget(this);
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_loading);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider);
    layout->addWidget(m_body, 1);
    layout->addWidget(makeFooter());

    m_shownIds = displayedIds();
    connect(&viewModel, &SnippetListViewModel::contentsChanged, this, [this] {
        // The rows are new: show the window's selection again, or let it go
        // when a change of the rows hid it. An edit that leaves the rows as
        // they were keeps it, so does a snippet found only in Recently
        // Deleted (a link may select one).
        QList<QUuid> shown = displayedIds();
        const bool rowsChanged = shown != m_shownIds;
        m_shownIds = std::move(shown);
        if (rowsChanged && m_selected && !m_shownIds.contains(m_selected->id) && !isOnlyInRecentlyDeleted(*m_selected))
            changeSelection(std::nullopt);
        else
            setSelectedSnippet(m_selected);
        refresh();
    });
    connect(&viewModel, &SnippetListViewModel::isLoadingChanged, this, &SnippetList::refresh);
    connect(&viewModel, &SnippetListViewModel::searchTextChanged, this, [this] {
        if (m_search->text() != m_viewModel.searchText())
            m_search->setText(m_viewModel.searchText());
        m_clear->setVisible(!m_viewModel.searchText().isEmpty());
        m_list->viewport()->update();
    });
    NotificationBus::shared().subscribe(Notifications::focusSearch, this, [this](const QVariant &) { focusSearch(); });
    refresh();
}

QWidget *SnippetList::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("snippet-list-header"));
    auto *icon = new QLabel(header);
    const int iconSize = QFontMetrics(Theme::Font::appCaption()).height();
    icon->setPixmap(
        Theme::symbol(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView).pixmap(iconSize, iconSize));
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("snippet-search-field"));
    m_search->setPlaceholderText(tr("Search snippets..."));
    m_search->setAccessibleName(tr("Search snippets"));
    m_search->setFrame(false);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_viewModel.setSearchText(text); });
    m_clear = new QToolButton(header);
    m_clear->setObjectName(QStringLiteral("clear-search-button"));
    m_clear->setIcon(Theme::symbol(QStringLiteral("edit-clear"), QStyle::SP_LineEditClearButton));
    m_clear->setAccessibleName(tr("Clear search"));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, this, [this] { m_viewModel.setSearchText(QString()); });
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("snippet-count"));
    m_count->setFont(Theme::Font::appCaption());
    m_count->setForegroundRole(QPalette::PlaceholderText);

    m_sort = new QToolButton(header);
    m_sort->setObjectName(QStringLiteral("sort-menu"));
    m_sort->setIcon(Theme::symbol(QStringLiteral("view-sort"), QStyle::SP_ArrowDown));
    m_sort->setAutoRaise(true);
    m_sort->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_sort);
    for (const SnippetSortOrder order : allCases<SnippetSortOrder>()) {
        QAction *action = menu->addAction(sortTitle(order), this, [this, order] { m_viewModel.setSortOrder(order); });
        action->setCheckable(true);
        action->setData(int(order));
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *action : menu->actions())
            action->setChecked(action->data().toInt() == int(m_viewModel.sortOrder()));
    });
    m_sort->setMenu(menu);

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(icon);
    layout->addWidget(m_search, 1);
    layout->addWidget(m_clear);
    layout->addWidget(m_count);
    layout->addWidget(m_sort);
    return header;
}

QWidget *SnippetList::makeFooter()
{
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("recently-deleted-footer"));
    auto *divider = new QFrame(m_footer);
    divider->setFrameShape(QFrame::HLine);
    auto *note = new QLabel(tr("Items are permanently deleted after 30 days"), m_footer);
    note->setFont(Theme::Font::appCaption());
    note->setForegroundRole(QPalette::PlaceholderText);
    auto *empty = new QPushButton(tr("Empty Trash"), m_footer);
    empty->setObjectName(QStringLiteral("empty-trash-button"));
    empty->setFlat(true);
    empty->setFont(Theme::Font::appCaption());
    Theme::useTextColor(empty, QPalette::ButtonText, Theme::Color::appError());
    connect(empty, &QPushButton::clicked, this, &SnippetList::confirmEmptyTrash);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(note);
    row->addStretch();
    row->addWidget(empty);
    auto *layout = new QVBoxLayout(m_footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(divider);
    layout->addLayout(row);
    return m_footer;
}

void SnippetList::refresh()
{
    const qsizetype shown = m_viewModel.displayedSnippets().size();
    m_count->setText(QString::number(shown));
    m_list->setAccessibleDescription(countedNoun(shown, u"snippet", u"snippets"));
    m_sort->setAccessibleName(tr("Sort order: ") + sortTitle(m_viewModel.sortOrder()));
    if (m_viewModel.isLoading()) {
        m_body->setCurrentWidget(m_loading);
    } else if (shown == 0) {
        m_empty->setSearchText(m_viewModel.searchText());
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    m_footer->setVisible(m_viewModel.isViewingRecentlyDeleted() && m_viewModel.recentlyDeletedCount() > 0);
}

void SnippetList::setSelectedSnippet(const std::optional<Snippet> &snippet)
{
    m_selected = snippet;
    m_showingSelection = true;
    const auto row = snippet ? m_model->rowOf(snippet->id) : std::nullopt;
    if (row) {
        const QModelIndex index = m_model->index(*row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    } else {
        m_list->selectionModel()->clear();
    }
    m_showingSelection = false;
}

QList<QUuid> SnippetList::displayedIds() const
{
    QList<QUuid> ids;
    ids.reserve(m_viewModel.displayedSnippets().size());
    for (const Snippet &snippet : m_viewModel.displayedSnippets())
        ids.append(snippet.id);
    return ids;
}

bool SnippetList::isOnlyInRecentlyDeleted(const Snippet &snippet) const
{
    const std::optional<Snippet> stored = m_viewModel.store().snippet(snippet.id);
    return stored && stored->isDeleted();
}

void SnippetList::changeSelection(const std::optional<Snippet> &snippet)
{
    setSelectedSnippet(snippet);
    emit selectedSnippetChanged(snippet);
}

void SnippetList::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
}

void SnippetList::showContextMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    const Snippet snippet = m_model->snippetAt(index.row());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("snippet-context-menu"));
    if (m_viewModel.isViewingRecentlyDeleted())
        fillDeletedMenu(menu, snippet);
    else
        fillLiveMenu(menu, snippet);
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

void SnippetList::fillLiveMenu(QMenu &menu, const Snippet &snippet)
{
    SnippetStore &store = m_viewModel.store();
    menu.addAction(tr("Copy Content"), this, [this, snippet] { copyContent(snippet); });
    menu.addAction(
        tr("Copy Abbreviation"), this, [snippet] { QGuiApplication::clipboard()->setText(snippet.abbreviation); });
    menu.addSeparator();
    menu.addAction(tr("Duplicate"), this, [this, snippet] { duplicate(snippet); });
    menu.addAction(snippet.isEnabled ? tr("Disable") : tr("Enable"), this, [this, &store, snippet] {
        Snippet current = m_viewModel.currentSnippet(snippet);
        current.isEnabled = !snippet.isEnabled;
        store.updateSnippet(current, false, false);
    });
    menu.addSeparator();
    if (!m_viewModel.groups().isEmpty()) {
        QMenu *move = menu.addMenu(tr("Move to Group"));
        const auto moveTo = [&store, snippet](const std::optional<QUuid> &groupId) {
            Snippet moved = snippet;
            moved.groupId = groupId;
            store.updateSnippet(moved, false, false);
        };
        move->addAction(tr("None (Ungrouped)"), this, [moveTo] { moveTo(std::nullopt); });
        move->addSeparator();
        for (const SnippetGroup &group : m_viewModel.groups()) {
            QAction *action = move->addAction(group.name, this, [moveTo, id = group.id] { moveTo(id); });
            action->setEnabled(snippet.groupId != group.id);
        }
        menu.addSeparator();
    }
    menu.addAction(tr("Delete"), this, [this, snippet] { confirmDelete(snippet); });
}

void SnippetList::fillDeletedMenu(QMenu &menu, const Snippet &snippet)
{
    menu.addAction(
        tr("Restore"), this, [this, id = snippet.id] { m_viewModel.store().restoreFromRecentlyDeleted(id); });
    menu.addSeparator();
    menu.addAction(tr("Delete Permanently"), this, [this, snippet] { deletePermanently(snippet); });
}

void SnippetList::copyContent(const Snippet &snippet)
{
    QGuiApplication::clipboard()->setText(snippet.content);
    m_viewModel.store().recordUsage(snippet);
}

void SnippetList::duplicate(const Snippet &snippet)
{
    if (const auto copy = m_viewModel.store().duplicateSnippet(snippet)) {
        m_viewModel.reveal(*copy);
        changeSelection(*copy);
    }
}

void SnippetList::confirmDelete(const Snippet &snippet)
{
    askToConfirm(this, tr("Delete Snippet"),
        u'\'' + snippet.displayTitle() + tr("' will be moved to Recently Deleted."), tr("Delete"), [this, snippet] {
            m_viewModel.store().moveToRecentlyDeleted(snippet.id);
            if (m_selected && m_selected->id == snippet.id)
                changeSelection(std::nullopt);
        });
}

void SnippetList::deletePermanently(const Snippet &snippet)
{
    m_viewModel.store().deleteSnippetPermanently(snippet.id);
    if (m_selected && m_selected->id == snippet.id)
        changeSelection(std::nullopt);
}

void SnippetList::confirmEmptyTrash()
{
    askToConfirm(this, tr("Empty Trash"),
        tr("All snippets in Recently Deleted will be permanently removed. This cannot be undone."),
        tr("Delete %1 Snippets Permanently").arg(m_viewModel.recentlyDeletedCount()), [this] {
            m_viewModel.store().deleteSnippetsPermanently(m_viewModel.store().recentlyDeletedSnippets());
            changeSelection(std::nullopt);
        });
}
