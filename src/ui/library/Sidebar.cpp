#include "ui/library/Sidebar.h"

#include "base/CountedNoun.h"
#include "base/UnicodeText.h"
#include "storage/SnippetStore.h"
#include "ui/library/Confirmation.h"
#include "ui/library/RenameGroupSheet.h"
#include "ui/library/SidebarModel.h"
#include "ui/library/SidebarRow.h"
#include "ui/library/SnippetListViewModel.h"
#include "ui/library/Theme.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Follows a drag over the rows so that the group under it is highlighted,
// and takes the drag there.
class DropTargetTracker final : public QObject
{
public:
    DropTargetTracker(QListView *view, SidebarModel *model)
        : QObject(view)
        , m_view(view)
        , m_model(model)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            const auto item = m_model->itemAt(m_view->indexAt(drag->position().toPoint()).row());
            const bool hoversGroup = drag->mimeData()->hasText() && item && item->isGroup();
            m_model->setDropTarget(hoversGroup ? std::optional(item->groupId) : std::nullopt);
            // The view takes a drag over a row only while it draws its own
            // drop indicator, which the group's highlight replaces here;
            // without this a real drag is refused and its drop never comes.
            if (event->type() == QEvent::DragMove && hoversGroup) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::DragLeave:
        case QEvent::Drop:
            m_model->setDropTarget(std::nullopt);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QListView *m_view;
    SidebarModel *m_model;
};

// Groups below the given one, following parents, each listed once.
QList<SnippetGroup> descendants(const QList<SnippetGroup> &groups, const QUuid &root)
{
    QList<SnippetGroup> found;
    QList<QUuid> frontier {root};
    while (!frontier.isEmpty()) {
        const QUuid parent = frontier.takeFirst();
        for (const SnippetGroup &group : groups) {
            if (group.parentId == parent && group.id != root && !found.contains(group)) {
                found.append(group);
                frontier.append(group.id);
            }
        }
    }
    return found;
}

} // namespace

Sidebar::Sidebar(
    SnippetListViewModel &viewModel, std::function<void(const QUuid &)> onCreateSnippetInGroup, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_onCreateSnippetInGroup(std::move(onCreateSnippetInGroup))
    , m_model(new SidebarModel(viewModel, this))
    , m_view(new QListView(this))
    , m_newGroupAction(new QAction(
          Theme::symbol(QStringLiteral("folder-new"), QStyle::SP_FileDialogNewFolder), tr("New Group"), this))
{
    setMinimumWidth(200);
    m_view->setObjectName(QStringLiteral("sidebar"));
    m_view->setAccessibleName(tr("Sidebar"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new SidebarRow(m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setDragDropMode(QAbstractItemView::DropOnly);
    m_view->setDropIndicatorShown(false);
    m_view->setAcceptDrops(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    new DropTargetTracker(m_view, m_model);
    connect(m_view, &QListView::customContextMenuRequested, this, &Sidebar::showContextMenu);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        const auto item = m_model->itemAt(current.row());
        if (m_showingSelection || !item || item == m_viewModel.selectedSidebarItem())
            return;
        m_viewModel.setSelectedSidebarItem(item);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &Sidebar::showSelectedItem);
    connect(&viewModel, &SnippetListViewModel::selectedSidebarItemChanged, this, &Sidebar::showSelectedItem);

    m_newGroupAction->setObjectName(QStringLiteral("new-group-button"));
    m_newGroupAction->setToolTip(tr("New Group"));
    connect(m_newGroupAction, &QAction::triggered, this, &Sidebar::startNewGroup);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(makeNewGroupRow());
    showSelectedItem();
}

QWidget *Sidebar::makeNewGroupRow()
{
    m_newGroupRow = new QWidget(this);
    m_newGroupRow->setObjectName(QStringLiteral("new-group-row"));
    m_newGroupName = new QLineEdit(m_newGroupRow);
    m_newGroupName->setObjectName(QStringLiteral("new-group-name-field"));
    m_newGroupName->setPlaceholderText(tr("Group Name"));
    m_newGroupName->setAccessibleName(tr("Group Name"));
    m_saveNewGroup = new QToolButton(m_newGroupRow);
    m_saveNewGroup->setObjectName(QStringLiteral("save-new-group-button"));
    m_saveNewGroup->setIcon(Theme::symbol(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton));
    m_saveNewGroup->setAccessibleName(tr("Create Group"));
    m_saveNewGroup->setAutoRaise(true);
    m_saveNewGroup->setEnabled(false);
    auto *cancel = new QToolButton(m_newGroupRow);
    cancel->setObjectName(QStringLiteral("cancel-new-group-button"));
    cancel->setIcon(Theme::symbol(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton));
    cancel->setAccessibleName(tr("Cancel New Group"));
    cancel->setAutoRaise(true);
    connect(m_newGroupName, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_saveNewGroup->setEnabled(!UnicodeText::trimmedWhitespace(text).isEmpty()); });
    connect(m_newGroupName, &QLineEdit::returnPressed, this, &Sidebar::commitNewGroup);
    connect(m_saveNewGroup, &QToolButton::clicked, this, &Sidebar::commitNewGroup);
    connect(cancel, &QToolButton::clicked, this, &Sidebar::cancelNewGroup);
    auto *layout = new QHBoxLayout(m_newGroupRow);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(m_newGroupName, 1);
    layout->addWidget(m_saveNewGroup);
    layout->addWidget(cancel);
    m_newGroupRow->hide();
    // Escape in the field closes the row.
    auto *escape = new QAction(m_newGroupName);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WidgetShortcut);
    connect(escape, &QAction::triggered, this, &Sidebar::cancelNewGroup);
    m_newGroupName->addAction(escape);
    return m_newGroupRow;
}

void Sidebar::showSelectedItem()
{
    const auto &item = m_viewModel.selectedSidebarItem();
    const auto row = item ? m_model->rowOf(*item) : std::nullopt;
    m_showingSelection = true;
    if (row)
        m_view->selectionModel()->setCurrentIndex(m_model->index(*row), QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clear();
    m_showingSelection = false;
}

void Sidebar::startNewGroup()
{
    m_newGroupRow->show();
    m_newGroupName->setFocus(Qt::OtherFocusReason);
}

void Sidebar::commitNewGroup()
{
    const QString name = UnicodeText::trimmedWhitespace(m_newGroupName->text());
    if (!name.isEmpty())
        m_viewModel.createGroup(name, std::nullopt);
    cancelNewGroup();
}

void Sidebar::cancelNewGroup()
{
    m_newGroupName->clear();
    m_newGroupRow->hide();
}

void Sidebar::showContextMenu(const QPoint &position)
{
    const auto item = m_model->itemAt(m_view->indexAt(position).row());
    if (!item || !item->isGroup())
        return;
    const auto group = m_viewModel.store().group(item->groupId);
    if (!group)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("group-context-menu"));
    menu.addAction(tr("New Snippet in ") + group->name, this, [this, id = group->id] {
        if (m_onCreateSnippetInGroup)
            m_onCreateSnippetInGroup(id);
    });
    menu.addSeparator();
    menu.addAction(tr("Rename ") + group->name + QStringLiteral("..."), this, [this, g = *group] { startRename(g); });
    menu.addSeparator();
    menu.addAction(tr("Delete ") + group->name, this, [this, g = *group] { startDelete(g); });
    menu.exec(m_view->viewport()->mapToGlobal(position));
}

void Sidebar::startRename(const SnippetGroup &group)
{
    auto *sheet = new RenameGroupSheet(group.name, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &RenameGroupSheet::renamed, this,
        [this, id = group.id](const QString &name) { commitRename(id, name); });
    sheet->open();
}

void Sidebar::commitRename(const QUuid &groupId, const QString &name)
{
    // The store's current group, not the one the sheet opened with: a change
    // that sync made meanwhile stays.
    auto group = m_viewModel.store().group(groupId);
    if (!group)
        return;
    group->name = name;
    m_viewModel.store().updateGroup(*group, false);
}

QString Sidebar::deleteMessage(const SnippetGroup &group) const
{
    const QList<SnippetGroup> subgroups = descendants(m_viewModel.store().groups(), group.id);
    qsizetype count = m_viewModel.store().snippetsInGroup(group.id).size();
    QStringList names;
    for (const SnippetGroup &subgroup : subgroups) {
        count += m_viewModel.store().snippetsInGroup(subgroup.id).size();
        names << subgroup.name;
    }
    QString message = tr("This group contains %1. The snippets will be moved to All Snippets and will not be deleted.")
                          .arg(countedNoun(count, u"snippet", u"snippets"));
    if (!names.isEmpty())
        message += tr(" Its subgroups are deleted too: %1.").arg(names.join(QStringLiteral(", ")));
    return message;
}

void Sidebar::startDelete(const SnippetGroup &group)
{
    askToConfirm(this, tr("Delete Group"), deleteMessage(group), tr("Delete Group Only"),
        [this, group] { m_viewModel.deleteGroup(group); });
}
