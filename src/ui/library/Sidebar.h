#pragma once

#include "model/SnippetGroup.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLineEdit;
class QListView;
class QToolButton;
class SidebarModel;
class SnippetListViewModel;

// The main window's left column: the library's fixed views and the groups,
// each with its count; its highlight and the view model's sidebar item
// follow each other. Group rows take snippets dragged from the list, and
// carry the group editing: new snippet in the group, rename and delete, plus
// the inline field that the "New Group" action opens.
class Sidebar final : public QWidget
{
    Q_OBJECT

public:
    // `onCreateSnippetInGroup` may be empty: the menu item then does nothing.
    Sidebar(SnippetListViewModel &viewModel, std::function<void(const QUuid &)> onCreateSnippetInGroup,
        QWidget *parent = nullptr);

    // The toolbar's "New Group": shows the inline field and focuses it.
    QAction *newGroupAction() const { return m_newGroupAction; }
    QListView *listView() const { return m_view; }

    void startNewGroup();
    void startRename(const SnippetGroup &group);
    void startDelete(const SnippetGroup &group);
    // "This group contains N snippets. …" for a group about to be deleted.
    QString deleteMessage(const SnippetGroup &group) const;

private:
    QWidget *makeNewGroupRow();
    void commitNewGroup();
    void cancelNewGroup();
    void commitRename(const QUuid &groupId, const QString &name);
    void showContextMenu(const QPoint &position);
    void showSelectedItem();

    SnippetListViewModel &m_viewModel;
    std::function<void(const QUuid &)> m_onCreateSnippetInGroup;
    SidebarModel *m_model;
    QListView *m_view;
    QWidget *m_newGroupRow = nullptr;
    QLineEdit *m_newGroupName = nullptr;
    QToolButton *m_saveNewGroup = nullptr;
    QAction *m_newGroupAction;
    bool m_showingSelection = false;
};
