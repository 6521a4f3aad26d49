#include "ui/editor/model/AppPickerListModel.h"

AppPickerListModel::AppPickerListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void AppPickerListModel::setApplications(QList<PickerApplication> applications)
{
    beginResetModel();
    m_applications = std::move(applications);
    endResetModel();
}

void AppPickerListModel::setSelectedIds(QSet<QString> ids)
{
    if (ids == m_selectedIds)
        return;
    m_selectedIds = std::move(ids);
    if (!m_applications.isEmpty())
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole, Qt::AccessibleDescriptionRole});
}

int AppPickerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_applications.size());
}

QVariant AppPickerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_applications.size())
        return {};
    const ApplicationListing &listing = m_applications[index.row()].listing;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return listing.name;
    case Qt::DecorationRole:
        return iconOf(listing);
    case Qt::ToolTipRole:
    case BundleIdRole:
        return listing.bundleId;
    case SelectedRole:
        return m_selectedIds.contains(listing.bundleId);
    case Qt::AccessibleDescriptionRole:
        return m_selectedIds.contains(listing.bundleId) ? tr("Selected") : tr("Not selected");
    default:
        return {};
    }
}

QIcon AppPickerListModel::iconOf(const ApplicationListing &listing) const
{
    auto found = m_icons.constFind(listing.bundleId);
    if (found == m_icons.constEnd())
        found = m_icons.insert(listing.bundleId, AppPickerModel::iconOf(listing));
    return *found;
}
