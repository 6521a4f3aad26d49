#include "ui/panels/QuickSearchResults.h"

#include "ui/panels/QuickSearchViewModel.h"

QuickSearchResults::QuickSearchResults(QuickSearchViewModel &viewModel, QObject *parent)
    : QAbstractListModel(parent)
    , m_viewModel(viewModel)
    , m_selectedRow(viewModel.selectedIndex())
{
    connect(&m_viewModel, &QuickSearchViewModel::filteredSnippetsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_viewModel, &QuickSearchViewModel::groupNamesChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {GroupNameRole, Qt::AccessibleTextRole});
    });
    connect(&m_viewModel, &QuickSearchViewModel::selectedIndexChanged, this, [this] {
        const int previous = std::exchange(m_selectedRow, m_viewModel.selectedIndex());
        for (const int row : {previous, m_selectedRow}) {
            if (row >= 0 && row < rowCount())
                emit dataChanged(index(row), index(row), {IsSelectedRole});
        }
    });
}

int QuickSearchResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_viewModel.filteredSnippets().size());
}

QString QuickSearchResults::accessibleText(const QString &title, const QString &abbreviation, const QString &groupName)
{
    QString text = title;
    if (!abbreviation.isEmpty())
        text += QStringLiteral(", ") + abbreviation;
    if (!groupName.isEmpty())
        text += QStringLiteral(", group ") + groupName;
    return text;
}

QVariant QuickSearchResults::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Snippet &snippet = m_viewModel.filteredSnippets()[index.row()];
    switch (role) {
    case TitleRole:
        return snippet.displayTitle();
    case AbbreviationRole:
        return snippet.abbreviation;
    case GroupNameRole:
        return m_viewModel.groupName(snippet).value_or(QString());
    case IsSelectedRole:
        return index.row() == m_viewModel.selectedIndex();
    case HasMacrosRole:
        return snippet.content.contains(QStringLiteral("{{"));
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole:
        return accessibleText(
            snippet.displayTitle(), snippet.abbreviation, m_viewModel.groupName(snippet).value_or(QString()));
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Double-click to insert");
    default:
        return {};
    }
}
