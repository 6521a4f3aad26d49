#pragma once

#include <QStyledItemDelegate>

// Draws a row of the application picker: the icon at 32 by 32 (a generic
// application symbol when there is none), the name above the id, and a
// check mark at the end while the application is in the snippet's list.
class AppPickerRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
