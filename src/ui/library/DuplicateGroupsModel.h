#pragma once

#include "model/Snippet.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>

// The abbreviations several snippets share, one row per abbreviation with
// the titles and use counts of its snippets, for the statistics dialog.
class DuplicateGroupsModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        // The snippets' display titles, in library order.
        TitlesRole = Qt::UserRole,
        // "<count> uses" for each of those snippets.
        UsesRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // By Unicode scalar values of the normalised text, not by the locale.
    static QStringList sortedKeys(const QStringList &keys);

    // Shows the groups of `keys`, in that order; a key without a group is left
    // out. When only use counts differ from the rows shown, the rows stay and
    // only their data changes.
    void setGroups(const QHash<QString, QList<Snippet>> &groups, const QStringList &keys);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the abbreviation; for assistive technologies the abbreviation
    // and each snippet with its uses.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Entry
    {
        QUuid id;
        QString title;
        QString uses;
    };
    struct Group
    {
        QString key;
        QList<Entry> entries;
    };

    static bool sameSnippets(const Group &left, const Group &right);

    QList<Group> m_groups;
};
