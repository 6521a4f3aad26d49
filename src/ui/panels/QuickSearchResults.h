#pragma once

#include <QAbstractListModel>

class QuickSearchViewModel;

// The Quick Search results as rows for a list view: the view model's ranked
// snippets, each with its group name, whether it is the highlighted row and
// whether its content holds a macro. Follows the view model.
class QuickSearchResults final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        AbbreviationRole,
        // Empty for a snippet outside any (known) group.
        GroupNameRole,
        IsSelectedRole,
        HasMacrosRole,
    };

    explicit QuickSearchResults(QuickSearchViewModel &viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // What assistive technologies read for a row: "Signature, ;sig, group Work".
    static QString accessibleText(const QString &title, const QString &abbreviation, const QString &groupName);

private:
    QuickSearchViewModel &m_viewModel;
    int m_selectedRow = 0;
};
