#include "ui/library/SidebarModel.h"

#include "base/CountedNoun.h"
#include "ui/library/SnippetListViewModel.h"

#include <QCoreApplication>
#include <QMimeData>

namespace {

struct LibraryRow
{
    SidebarItem item;
    const char *title;
    const char *icon;
    const char *objectName;
};

const LibraryRow libraryRows[] = {
    {SidebarItem::allSnippets(), QT_TRANSLATE_NOOP("Sidebar", "All Snippets"), "folder-documents",
        "sidebar-all-snippets"},
    {SidebarItem::recentlyUsed(), QT_TRANSLATE_NOOP("Sidebar", "Recently Used"), "document-open-recent",
        "sidebar-recently-used"},
    {SidebarItem::mostUsed(), QT_TRANSLATE_NOOP("Sidebar", "Most Used"), "starred", "sidebar-most-used"},
    {SidebarItem::unused(), QT_TRANSLATE_NOOP("Sidebar", "Unused"), "folder-tar", "sidebar-unused"},
    {SidebarItem::recentlyDeleted(), QT_TRANSLATE_NOOP("Sidebar", "Recently Deleted"), "user-trash",
        "sidebar-recently-deleted"},
};

const LibraryRow *libraryRow(const SidebarItem &item)
{
    for (const LibraryRow &row : libraryRows) {
        if (row.item == item)
            return &row;
    }
    return nullptr;
}

} // namespace

SidebarModel::SidebarModel(SnippetListViewModel &viewModel, QObject *parent)
    : QAbstractListModel(parent)
    , m_viewModel(viewModel)
{
    connect(&viewModel, &SnippetListViewModel::contentsChanged, this, &SidebarModel::rebuild);
    rebuild();
}

void SidebarModel::rebuild()
{
    QList<Row> rows {{std::nullopt, tr("Library")}};
    for (const LibraryRow &row : libraryRows) {
        if (row.item != SidebarItem::recentlyDeleted() || m_viewModel.recentlyDeletedCount() > 0)
            rows.append({row.item, QCoreApplication::translate("Sidebar", row.title)});
    }
    rows.append({std::nullopt, tr("Groups")});
    for (const SnippetGroup &group : m_viewModel.groups())
        rows.append({SidebarItem::group(group.id), group.name});
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

qsizetype SidebarModel::countOf(const SidebarItem &item) const
{
    switch (item.kind) {
    case SidebarItem::Kind::AllSnippets:
        return m_viewModel.totalSnippetCount();
    case SidebarItem::Kind::RecentlyUsed:
        return m_viewModel.recentlyUsedCount();
    case SidebarItem::Kind::MostUsed:
        return m_viewModel.mostUsedCount();
    case SidebarItem::Kind::Unused:
        return m_viewModel.unusedCount();
    case SidebarItem::Kind::RecentlyDeleted:
        return m_viewModel.recentlyDeletedCount();
    case SidebarItem::Kind::Group:
        return m_viewModel.groupCount(item.groupId);
    }
    return 0;
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows[index.row()];
    if (role == Qt::DisplayRole)
        return row.title;
    if (role == IsHeaderRole)
        return !row.item;
    if (!row.item)
        return role == Qt::AccessibleTextRole ? QVariant(row.title) : QVariant();
    const SidebarItem &item = *row.item;
    const LibraryRow *library = libraryRow(item);
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(item);
    case CountRole:
        return countOf(item);
    case ObjectNameRole:
        return library ? QString::fromLatin1(library->objectName) : QStringLiteral("sidebar-group-") + row.title;
    case IconNameRole:
        return library ? QString::fromLatin1(library->icon) : QStringLiteral("folder");
    case IsDropTargetRole:
        return item.isGroup() && m_dropTarget == item.groupId;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + countedNoun(countOf(item), u"snippet", u"snippets");
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Row &row = m_rows[index.row()];
    if (!row.item)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row.item->isGroup())
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList SidebarModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

bool SidebarModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent) const
{
    const auto item = parent.isValid() ? itemAt(parent.row()) : std::nullopt;
    return data->hasText() && item && item->isGroup();
}

bool SidebarModel::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent)
{
    setDropTarget(std::nullopt);
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QStringList ids = data->text().split(u'\n', Qt::SkipEmptyParts);
    return m_viewModel.moveSnippets(ids, itemAt(parent.row())->groupId);
}

std::optional<SidebarItem> SidebarModel::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].item : std::nullopt;
}

std::optional<int> SidebarModel::rowOf(const SidebarItem &item) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].item == item)
            return row;
    }
    return std::nullopt;
}

void SidebarModel::setDropTarget(const std::optional<QUuid> &groupId)
{
    if (groupId == m_dropTarget)
        return;
    m_dropTarget = groupId;
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {IsDropTargetRole});
}
