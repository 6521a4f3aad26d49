#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class EmptySnippetListView;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;
class SnippetListModel;
class SnippetListViewModel;

// The middle column of the main window: the search and sort bar, the
// displayed snippets (or the loading or empty state) and, in Recently
// Deleted, the Empty Trash bar. The selection is single and belongs to the
// window; the list reports the user's choice and shows the window's. Row
// actions act on the row they were invoked on and change the library
// through the store.
class SnippetList final : public QWidget
{
    Q_OBJECT

public:
    explicit SnippetList(SnippetListViewModel &viewModel, QWidget *parent = nullptr);

    const std::optional<Snippet> &selectedSnippet() const { return m_selected; }
    // Shows the window's selection; none clears it.
    void setSelectedSnippet(const std::optional<Snippet> &snippet);
    void focusSearch();
    QListView *listView() const { return m_list; }

signals:
    // The user picked a row, or the selection went (pruned, deleted).
    void selectedSnippetChanged(const std::optional<Snippet> &snippet);
    void importRequested();
    void snippetCreated(const Snippet &snippet);
    // Delete pressed in the list: the window's Delete Snippet command.
    void deleteRequested();

private:
    QWidget *makeHeader();
    QWidget *makeFooter();
    void refresh();
    QList<QUuid> displayedIds() const;
    bool isOnlyInRecentlyDeleted(const Snippet &snippet) const;
    void changeSelection(const std::optional<Snippet> &snippet);
    void showContextMenu(const QPoint &position);
    void fillLiveMenu(QMenu &menu, const Snippet &snippet);
    void fillDeletedMenu(QMenu &menu, const Snippet &snippet);
    void copyContent(const Snippet &snippet);
    void duplicate(const Snippet &snippet);
    void confirmDelete(const Snippet &snippet);
    void deletePermanently(const Snippet &snippet);
    void confirmEmptyTrash();

    SnippetListViewModel &m_viewModel;
    SnippetListModel *m_model;
    std::optional<Snippet> m_selected;
    // The rows as last shown: the selection is pruned only when they change.
    QList<QUuid> m_shownIds;
    bool m_showingSelection = false;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_sort = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    EmptySnippetListView *m_empty = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_footer = nullptr;
};
