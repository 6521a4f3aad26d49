#include "ui/library/SnippetListModel.h"

#include "ui/library/SnippetListViewModel.h"
#include "ui/library/SnippetRow.h"
#include "ui/library/UnsavedSnippets.h"

#include <QMimeData>

SnippetListModel::SnippetListModel(SnippetListViewModel &viewModel, QObject *parent)
    : QAbstractListModel(parent)
    , m_viewModel(viewModel)
{
    connect(&viewModel, &SnippetListViewModel::contentsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SnippetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_viewModel.displayedSnippets().size());
}

QVariant SnippetListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Snippet &snippet = snippetAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return snippet.displayTitle();
    case Qt::AccessibleTextRole:
        return SnippetRow::accessibilityLabel(snippet);
    case SnippetIdRole:
        return snippet.id;
    case AbbreviationRole:
        return snippet.abbreviation;
    case EnabledRole:
        return snippet.isEnabled;
    case UnsavedRole:
        return UnsavedSnippets::isUnsaved(snippet);
    default:
        return {};
    }
}

Qt::ItemFlags SnippetListModel::flags(const QModelIndex &index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList SnippetListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

QMimeData *SnippetListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(dragText(snippetAt(indexes.first().row()).id));
    return data;
}

const Snippet &SnippetListModel::snippetAt(int row) const
{
    return m_viewModel.displayedSnippets().at(row);
}

std::optional<int> SnippetListModel::rowOf(const QUuid &id) const
{
    const auto &snippets = m_viewModel.displayedSnippets();
    for (int row = 0; row < snippets.size(); ++row) {
        if (snippets[row].id == id)
            return row;
    }
    return std::nullopt;
}

QString SnippetListModel::dragText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
