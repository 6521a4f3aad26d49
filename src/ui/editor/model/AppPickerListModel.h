#pragma once

#include "ui/editor/model/AppPickerModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QSet>

// The rows of the application picker: the applications that match the
// search, each marked when the snippet's list holds its id.
class AppPickerListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        BundleIdRole = Qt::UserRole,
        SelectedRole,
    };

    explicit AppPickerListModel(QObject *parent = nullptr);

    void setApplications(QList<PickerApplication> applications);
    const QList<PickerApplication> &applications() const { return m_applications; }
    // The ids to mark.
    void setSelectedIds(QSet<QString> ids);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the name; decoration: the icon (none when nothing draws);
    // the id and the mark in their roles; for assistive technologies the
    // name and "Selected" or "Not selected".
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QIcon iconOf(const ApplicationListing &listing) const;

    QList<PickerApplication> m_applications;
    QSet<QString> m_selectedIds;
    // Icons are looked up when a row is first drawn, not for every entry of
    // the scan.
    mutable QHash<QString, QIcon> m_icons;
};
