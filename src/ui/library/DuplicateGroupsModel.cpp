#include "ui/library/DuplicateGroupsModel.h"

#include "base/UnicodeText.h"

#include <algorithm>

QStringList DuplicateGroupsModel::sortedKeys(const QStringList &keys)
{
    // Normalised once per key: normalising inside the comparison costs a
    // conversion per comparison of a large library's keys.
    std::vector<std::pair<QList<uint>, QString>> ordered;
    ordered.reserve(keys.size());
    for (const QString &key : keys)
        ordered.emplace_back(UnicodeText::nfc(key).toUcs4(), key);
    std::sort(
        ordered.begin(), ordered.end(), [](const auto &left, const auto &right) { return left.first < right.first; });
    QStringList sorted;
    sorted.reserve(keys.size());
    for (auto &[scalars, key] : ordered)
        sorted.append(std::move(key));
    return sorted;
}

void DuplicateGroupsModel::setGroups(const QHash<QString, QList<Snippet>> &groups, const QStringList &keys)
{
    QList<Group> made;
    made.reserve(keys.size());
    for (const QString &key : keys) {
        const auto group = groups.constFind(key);
        if (group == groups.cend())
            continue;
        Group row {key, {}};
        row.entries.reserve(group->size());
        for (const Snippet &snippet : *group)
            row.entries.append({snippet.id, snippet.displayTitle(), QStringLiteral("%1 uses").arg(snippet.useCount)});
        made.append(std::move(row));
    }

    if (!std::equal(made.cbegin(), made.cend(), m_groups.cbegin(), m_groups.cend(), &sameSnippets)) {
        beginResetModel();
        m_groups = std::move(made);
        endResetModel();
        return;
    }
    for (qsizetype row = 0; row < made.size(); ++row) {
        const bool changed
            = !std::equal(made[row].entries.cbegin(), made[row].entries.cend(), m_groups[row].entries.cbegin(),
                [](const Entry &now, const Entry &shown) { return now.uses == shown.uses; });
        m_groups[row] = std::move(made[row]);
        if (changed)
            emit dataChanged(index(int(row)), index(int(row)), {UsesRole, Qt::AccessibleTextRole});
    }
}

bool DuplicateGroupsModel::sameSnippets(const Group &left, const Group &right)
{
    return left.key == right.key
        && std::equal(left.entries.cbegin(), left.entries.cend(), right.entries.cbegin(), right.entries.cend(),
            [](const Entry &one, const Entry &other) { return one.id == other.id && one.title == other.title; });
}

int DuplicateGroupsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant DuplicateGroupsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Group &group = m_groups[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return group.key;
    case TitlesRole: {
        QStringList titles;
        for (const Entry &entry : group.entries)
            titles.append(entry.title);
        return titles;
    }
    case UsesRole: {
        QStringList uses;
        for (const Entry &entry : group.entries)
            uses.append(entry.uses);
        return uses;
    }
    case Qt::AccessibleTextRole: {
        QStringList spoken {group.key};
        for (const Entry &entry : group.entries)
            spoken.append(entry.title + QStringLiteral(", ") + entry.uses);
        return spoken.join(QStringLiteral("; "));
    }
    default:
        return {};
    }
}
