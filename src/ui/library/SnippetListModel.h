#pragma once

#include "model/Snippet.h"

#include <QAbstractListModel>

#include <optional>

class SnippetListViewModel;

// The displayed snippets of a list view model as rows of a Qt list: reset on
// every recompute, each row dragged as its snippet's id (upper-case UUID, one
// plain-text item) and spoken through Qt::AccessibleTextRole.
class SnippetListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { SnippetIdRole = Qt::UserRole + 1, AbbreviationRole, EnabledRole, UnsavedRole };

    explicit SnippetListModel(SnippetListViewModel &viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }

    const Snippet &snippetAt(int row) const;
    std::optional<int> rowOf(const QUuid &id) const;

    // The text form of an id that the sidebar's group rows accept.
    static QString dragText(const QUuid &id);

private:
    SnippetListViewModel &m_viewModel;
};
