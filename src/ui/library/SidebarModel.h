#pragma once

#include "ui/library/SidebarItem.h"

#include <QAbstractListModel>

#include <optional>

class SnippetListViewModel;

// The sidebar's rows: the "Library" header and its fixed views (Recently
// Deleted only while it holds something), then the "Groups" header and one
// row per group in the view model's order. Group rows take dropped snippet
// ids and move those snippets into the group.
class SidebarModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // a SidebarItem; none for a header
        CountRole,
        ObjectNameRole, // "sidebar-all-snippets", "sidebar-group-<name>", …
        IconNameRole,
        IsHeaderRole,
        IsDropTargetRole,
    };

    explicit SidebarModel(SnippetListViewModel &viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    std::optional<SidebarItem> itemAt(int row) const;
    std::optional<int> rowOf(const SidebarItem &item) const;
    // The group row a drag hovers over, drawn highlighted; none clears it.
    void setDropTarget(const std::optional<QUuid> &groupId);

private:
    struct Row
    {
        std::optional<SidebarItem> item; // none: a section header
        QString title;
    };

    void rebuild();
    qsizetype countOf(const SidebarItem &item) const;

    SnippetListViewModel &m_viewModel;
    QList<Row> m_rows;
    std::optional<QUuid> m_dropTarget;
};
